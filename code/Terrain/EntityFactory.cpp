/*
 * Turns an entity description into a live entity by testing its concrete type against terrain,
 * ocean and undergrowth in turn. Terrain and ocean entities are constructed empty and then filled
 * by their own create, while undergrowth data builds its entity itself. The two systems given to
 * the constructor are passed on to whichever path is taken.
 */
#include "Render/IRenderSystem.h"
#include "Resource/IResourceManager.h"
#include "Terrain/EntityFactory.h"
#include "Terrain/OceanEntity.h"
#include "Terrain/OceanEntityData.h"
#include "Terrain/TerrainEntity.h"
#include "Terrain/TerrainEntityData.h"
#include "Terrain/TerrainSurface.h"
#include "Terrain/UndergrowthEntity.h"
#include "Terrain/UndergrowthEntityData.h"

namespace korvane::terrain
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.terrain.EntityFactory", EntityFactory, world::IEntityFactory)

EntityFactory::EntityFactory(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem)
:	m_resourceManager(resourceManager)
,	m_renderSystem(renderSystem)
{
	// Descriptions are read by type name only; keep their records linked.
	forceLinkType(TerrainEntityData::getClassTypeInfo());
	forceLinkType(OceanEntityData::getClassTypeInfo());
	forceLinkType(UndergrowthEntityData::getClassTypeInfo());
	forceLinkType(TerrainSurface::getClassTypeInfo());
}

EntityFactory::~EntityFactory() = default;

world::IEntityFactory::TypeSet EntityFactory::getEntityTypes() const
{
	// Must list the same description types that createEntity tests for; a type added to one needs
	// adding to the other.
	return { &TerrainEntityData::getClassTypeInfo(), &OceanEntityData::getClassTypeInfo(), &UndergrowthEntityData::getClassTypeInfo() };
}

Ref<world::Entity> EntityFactory::createEntity(world::IEntityBuilder*, const world::EntityData& entityData) const
{
	if (const auto* terrainData = checkedCast<TerrainEntityData>(&entityData))
	{
		Ref<TerrainEntity> terrain = new TerrainEntity();
		// A failed create yields null, so a half-built entity does not reach the caller.
		return terrain->create(m_resourceManager, m_renderSystem, terrainData) ? terrain : nullptr;
	}
	if (const auto* oceanData = checkedCast<OceanEntityData>(&entityData))
	{
		Ref<OceanEntity> ocean = new OceanEntity();
		return ocean->create(m_resourceManager, m_renderSystem, oceanData) ? ocean : nullptr;
	}
	if (const auto* undergrowthData = checkedCast<UndergrowthEntityData>(&entityData))
		return undergrowthData->createEntity(m_resourceManager, m_renderSystem);
	// A description of another type gives null without a log line.
	return nullptr;
}

}
