/*
 * Declares a factory that keeps the resource manager and render system for its whole life and
 * hands both to each entity it builds.
 */
#pragma once

#include "Core/Ref.h"
#include "World/Entity/IEntityFactory.h"

namespace korvane::render
{
class IRenderSystem;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::terrain
{

//! Builds terrain, ocean and undergrowth entities from their descriptions.
class EntityFactory : public world::IEntityFactory
{
	KORVANE_RTTI_CLASS;

public:
	EntityFactory(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem);

	~EntityFactory() override;

	TypeSet getEntityTypes() const override;

	Ref<world::Entity> createEntity(world::IEntityBuilder* builder, const world::EntityData& entityData) const override;

private:
	// Counted references, so both systems stay alive while the factory can still create entities.
	Ref<resource::IResourceManager> m_resourceManager;
	Ref<render::IRenderSystem> m_renderSystem;
};

}
