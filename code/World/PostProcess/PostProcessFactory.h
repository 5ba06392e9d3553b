#pragma once

#include "Core/Ref.h"
#include "Resource/IResourceFactory.h"

namespace korvane::db
{
class Database;
}

namespace korvane::world
{

//! Hands out post-processing settings read from the database, one shared object per GUID.
class PostProcessFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	explicit PostProcessFactory(db::Database* database);

	~PostProcessFactory() override;

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& productType, const Guid& guid) const override;

private:
	Ref<db::Database> m_database;
};

}
