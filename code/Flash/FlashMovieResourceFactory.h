#pragma once

#include "Core/Ref.h"
#include "Resource/IResourceFactory.h"

namespace korvane::db
{
class Database;
}

namespace korvane::flash
{

/*! Makes movies from movie assets: reads the asset's "Data" stream into memory and the SWF file
 * from there. Movies are shared, one per GUID.
 */
class FlashMovieResourceFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	explicit FlashMovieResourceFactory(db::Database* database);

	~FlashMovieResourceFactory() override;

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& resourceType, const Guid& guid) const override;

private:
	Ref<db::Database> m_database;
};

}
