#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Resource/IResourceFactory.h"

namespace korvane::db
{
class Database;
}

namespace korvane::weather
{

/*! Makes cloud masks from the database: the description gives the size, the "Data" stream the
 * samples, copied unchanged. A stream shorter than the grid leaves the rest at 255.
 */
class CloudMaskFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	//! Larger masks are refused: their byte count is worked out before anything is allocated.
	static constexpr int32_t MaxSize = 4096;

	explicit CloudMaskFactory(db::Database* database);

	~CloudMaskFactory() override;

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& productType, const Guid& guid) const override;

private:
	Ref<db::Database> m_database;
};

}
