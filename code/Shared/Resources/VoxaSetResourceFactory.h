#pragma once

#include "Core/Ref.h"
#include "Resource/IResourceFactory.h"

namespace korvane::db
{
class Database;
}

namespace game
{

//! Serves block sets ("game.VoxaSet") as the database's shared read-only objects, one per GUID.
class VoxaSetResourceFactory : public korvane::resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	explicit VoxaSetResourceFactory(korvane::db::Database* database);

	~VoxaSetResourceFactory() override;

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	//! Null when no instance has the GUID or its object is not of the type.
	korvane::Ref<korvane::Object> create(korvane::resource::IResourceManager* resourceManager, const korvane::TypeInfo& productType, const korvane::Guid& guid) const override;

private:
	korvane::Ref<korvane::db::Database> m_database;
};

}
