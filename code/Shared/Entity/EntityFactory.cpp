/*
 * Turns entity descriptions into live entities by testing the description against the game's kinds
 * and handing it to the first that fits. Apart from levels and layers, the description itself
 * makes the entity; the factory passes along the builder and whichever servers that kind takes.
 * The set of types announced and the chain of casts are kept by hand and have to agree. Nothing is
 * remembered between calls, so the same description can be built more than once.
 */
#include "Physics/PhysicsManager.h"
#include "Render/IRenderSystem.h"
#include "Resource/IResourceManager.h"
#include "Shared/Entity/BoidsEntity.h"
#include "Shared/Entity/BoidsEntityData.h"
#include "Shared/Entity/ClothEntity.h"
#include "Shared/Entity/ClothEntityData.h"
#include "Shared/Entity/EntityFactory.h"
#include "Shared/Entity/GameEntityData.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/Entity/LayerEntityData.h"
#include "Shared/Entity/SwfMeshAccDisplayRenderer.h"
#include "Shared/Entity/SwfMeshEntity.h"
#include "Shared/Entity/SwfMeshEntityData.h"
#include "Shared/Entity/TrailEntity.h"
#include "Shared/Entity/TrailEntityData.h"
#include "Shared/Entity/VoxaEntityData.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Level/LevelBuilder.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Level/LevelEntityData.h"
#include "Shared/Sound/SoundEntity.h"
#include "Shared/Sound/SoundEntityData.h"
#include "Sound/SoundSystem.h"
#include "Sound/SurroundEnvironment.h"
#include "World/Entity/IEntityBuilder.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.EntityFactory", EntityFactory, world::IEntityFactory)

namespace
{

// The layer takes its name and enabled flag from the description, then its children in the order
// they are listed. They are made through the builder, not by calling createEntity here.
Ref<world::LayerEntity> createLayer(world::IEntityBuilder* builder, const LayerEntityData& layerData)
{
	Ref<world::LayerEntity> layer = new world::LayerEntity(layerData.getName());
	layer->setEnabled(layerData.m_enabled);
	for (const world::EntityData* childData : layerData.getEntityData())
	{
		// A child that cannot be made is left out and the rest still join, so a layer may come
		// back with fewer children than described, or with none.
		if (Ref<world::Entity> child = builder->create(childData))
			layer->addEntity(child);
	}
	return layer;
}

}

EntityFactory::EntityFactory(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem, sound::SoundSystem* soundSystem,
	sound::SurroundEnvironment* surroundEnvironment, physics::PhysicsManager* physicsManager, GameEnvironment* gameEnvironment)
:	m_resourceManager(resourceManager)
,	m_renderSystem(renderSystem)
,	m_soundSystem(soundSystem)
,	m_surroundEnvironment(surroundEnvironment)
,	m_physicsManager(physicsManager)
,	m_gameEnvironment(gameEnvironment)
{
}

EntityFactory::~EntityFactory() = default;

// A kind added here needs its own branch in createEntity as well; without one its descriptions end
// at the null return.
world::IEntityFactory::TypeSet EntityFactory::getEntityTypes() const
{
	TypeSet types = {
		&LevelEntityData::getClassTypeInfo(),
		&VoxaEntityData::getClassTypeInfo(),
		&GameEntityData::getClassTypeInfo(),
		&BoidsEntityData::getClassTypeInfo(),
		&ClothEntityData::getClassTypeInfo(),
		&SoundEntityData::getClassTypeInfo(),
		&LayerEntityData::getClassTypeInfo(),
		&SwfMeshEntityData::getClassTypeInfo(),
		&TrailEntityData::getClassTypeInfo(),
	};
	return types;
}

// The first cast that succeeds decides, and its result is returned even when null: a failed cloth,
// for example, is not offered to the kinds after it. A description type derived from another one
// tested here has to stand before its base, or the base's branch would take it.
Ref<world::Entity> EntityFactory::createEntity(world::IEntityBuilder* builder, const world::EntityData& entityData) const
{
	if (const LevelEntityData* levelData = checkedCast<LevelEntityData>(&entityData))
		return buildLevel(levelData, builder, m_resourceManager);
	if (const VoxaEntityData* voxaData = checkedCast<VoxaEntityData>(&entityData))
		return voxaData->createEntity(builder, m_resourceManager, m_physicsManager);
	if (const GameEntityData* gameData = checkedCast<GameEntityData>(&entityData))
		return gameData->createEntity(builder, m_resourceManager, m_physicsManager);
	if (const BoidsEntityData* boidsData = checkedCast<BoidsEntityData>(&entityData))
		return boidsData->createEntity(builder);
	if (const ClothEntityData* clothData = checkedCast<ClothEntityData>(&entityData))
		return clothData->createEntity(m_resourceManager, m_renderSystem);
	if (const SoundEntityData* soundData = checkedCast<SoundEntityData>(&entityData))
		return soundData->createEntity(m_resourceManager, m_soundSystem, m_surroundEnvironment);
	if (const LayerEntityData* layerData = checkedCast<LayerEntityData>(&entityData))
		return createLayer(builder, *layerData);
	// Each movie-textured mesh draws through an accelerated display renderer of its own; held here,
	// since a mesh that fails to be made does not keep it.
	if (const SwfMeshEntityData* swfMeshData = checkedCast<SwfMeshEntityData>(&entityData))
	{
		Ref<SwfMeshAccDisplayRenderer> displayRenderer = new SwfMeshAccDisplayRenderer();
		return swfMeshData->createEntity(builder, m_resourceManager, m_renderSystem, displayRenderer);
	}
	if (const TrailEntityData* trailData = checkedCast<TrailEntityData>(&entityData))
		return trailData->createEntity(m_resourceManager);
	return nullptr;
}

}
