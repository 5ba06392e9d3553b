#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Resource/IResourceFactory.h"

namespace korvane::db
{
class Database;
}

namespace korvane::render
{
class IRenderSystem;
}

namespace korvane::world
{
class IEntityBuilder;
}

namespace korvane::scene
{

//! Makes scenes from scene resources in the database, each with a new entity manager.
class SceneFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	SceneFactory(db::Database* database, render::IRenderSystem* renderSystem, world::IEntityBuilder* entityBuilder, int32_t maxShadowQuality);

	~SceneFactory() override;

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& productType, const Guid& guid) const override;

	//! Scenes built from now on have their shadow quality capped at this.
	void setMaxShadowQuality(int32_t maxShadowQuality);

private:
	Ref<db::Database> m_database;
	Ref<render::IRenderSystem> m_renderSystem;
	Ref<world::IEntityBuilder> m_entityBuilder;
	int32_t m_maxShadowQuality;
};

}
