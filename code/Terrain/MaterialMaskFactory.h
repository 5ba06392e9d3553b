#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Resource/IResourceFactory.h"

namespace korvane
{
class IStream;
}

namespace korvane::db
{
class Database;
}

namespace korvane::terrain
{

class MaterialMask;

//! Makes material masks from assets: size² bytes of the instance's "Data" stream.
class MaterialMaskFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	//! Largest mask accepted: 8192² bytes.
	static constexpr uint32_t MaxSize = 8192;

	explicit MaterialMaskFactory(db::Database* database);

	~MaterialMaskFactory() override;

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& productType, const Guid& guid) const override;

	/*! Reads size² cells; what the stream does not hold stays zero. Null (with an error line) for
	 * a size above MaxSize, before anything is allocated.
	 */
	static Ref<MaterialMask> readMask(uint32_t size, IStream* stream);

private:
	Ref<db::Database> m_database;
};

}
