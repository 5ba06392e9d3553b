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

namespace korvane::weather
{

//! Builds sky and cloud entities from their descriptions.
class WeatherEntityFactory : public world::IEntityFactory
{
	KORVANE_RTTI_CLASS;

public:
	WeatherEntityFactory(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem);

	~WeatherEntityFactory() override;

	TypeSet getEntityTypes() const override;

	//! Null for a description of another type or an entity that cannot be made.
	Ref<world::Entity> createEntity(world::IEntityBuilder* builder, const world::EntityData& entityData) const override;

private:
	Ref<resource::IResourceManager> m_resourceManager;
	Ref<render::IRenderSystem> m_renderSystem;
};

}
