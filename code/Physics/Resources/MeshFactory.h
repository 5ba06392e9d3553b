/*
 * Declares the factory that supplies collision meshes to the resource system, with the database as
 * its only state.
 */
#pragma once

#include "Core/Ref.h"
#include "Resource/IResourceFactory.h"

namespace korvane::db
{
class Database;
}

namespace korvane::physics
{

//! Physics meshes from the asset database, one shared object per GUID.
class MeshFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	explicit MeshFactory(db::Database* database);

	~MeshFactory() override;

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	// Null when the asset is absent, has another type or cannot be read.
	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& resourceType, const Guid& guid) const override;

private:
	// Holding a reference keeps the database alive as long as the factory.
	Ref<db::Database> m_database;
};

}
