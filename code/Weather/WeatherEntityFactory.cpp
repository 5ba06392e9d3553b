/*
 * Turns sky and cloud descriptions into live entities. The constructor keeps the resource manager
 * and the render system, and createEntity passes both to the description, whose own createEntity
 * does the building; this code only chooses by type.
 */
#include "Render/IRenderSystem.h"
#include "Resource/IResourceManager.h"
#include "Weather/CloudEntity.h"
#include "Weather/CloudEntityData.h"
#include "Weather/SkyEntity.h"
#include "Weather/SkyEntityData.h"
#include "Weather/WeatherEntityFactory.h"

namespace korvane::weather
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.weather.WeatherEntityFactory", WeatherEntityFactory, world::IEntityFactory)

WeatherEntityFactory::WeatherEntityFactory(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem)
:	m_resourceManager(resourceManager)
,	m_renderSystem(renderSystem)
{
	// Descriptions are read by type name only; keep their records linked.
	forceLinkType(SkyEntityData::getClassTypeInfo());
	forceLinkType(CloudEntityData::getClassTypeInfo());
	forceLinkType(CloudParticleData::getClassTypeInfo());
}

WeatherEntityFactory::~WeatherEntityFactory() = default;

// EntityBuilder measures a description's base chain against these types, so a type that
// createEntity handles but this set omits would not be routed here by its own entry.
world::IEntityFactory::TypeSet WeatherEntityFactory::getEntityTypes() const
{
	return { &SkyEntityData::getClassTypeInfo(), &CloudEntityData::getClassTypeInfo() };
}

Ref<world::Entity> WeatherEntityFactory::createEntity(world::IEntityBuilder*, const world::EntityData& entityData) const
{
	if (const auto* skyData = checkedCast<SkyEntityData>(&entityData))
		return skyData->createEntity(m_resourceManager, m_renderSystem);
	// A null from the description is passed on unchanged, and EntityBuilder logs it as a failed
	// creation.
	if (const auto* cloudData = checkedCast<CloudEntityData>(&entityData))
		return cloudData->createEntity(m_resourceManager, m_renderSystem);
	return nullptr;
}

}
