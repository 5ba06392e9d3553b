#pragma once

#include "Core/Ref.h"
#include "Resource/IResourceFactory.h"

namespace korvane::db
{
class Database;
}

namespace game
{

//! Serves level scenes ("game.LevelSceneData") as the database's shared read-only objects, one per GUID.
class LevelSceneDataResourceFactory : public korvane::resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	explicit LevelSceneDataResourceFactory(korvane::db::Database* database);

	~LevelSceneDataResourceFactory() override;

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	//! Null when no instance has the GUID or its object is not of the type.
	korvane::Ref<korvane::Object> create(korvane::resource::IResourceManager* resourceManager, const korvane::TypeInfo& productType, const korvane::Guid& guid) const override;

private:
	korvane::Ref<korvane::db::Database> m_database;
};

}
