#include "Shared/Entity/BoidsEntity.h"
#include "Shared/Entity/ClothEntity.h"
#include "Shared/Entity/EntityRenderer.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/Level/LevelEntity.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.EntityRenderer", EntityRenderer, world::IEntityRenderer)

world::IEntityRenderer::TypeSet EntityRenderer::getEntityTypes() const
{
	TypeSet types = {
		&LevelEntity::getClassTypeInfo(),
		&VoxaEntity::getClassTypeInfo(),
		&GameEntity::getClassTypeInfo(),
		&BoidsEntity::getClassTypeInfo(),
		&ClothEntity::getClassTypeInfo(),
		&world::LayerEntity::getClassTypeInfo(),
	};
	return types;
}

void EntityRenderer::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, world::Entity* entity)
{
	if (LevelEntity* level = checkedCast<LevelEntity>(entity))
		level->render(worldContext, worldRenderView);
	else if (GameEntity* gameEntity = checkedCast<GameEntity>(entity))
		gameEntity->render(worldContext, worldRenderView);
	else if (BoidsEntity* boids = checkedCast<BoidsEntity>(entity))
		boids->render(worldContext, worldRenderView);
	else if (ClothEntity* cloth = checkedCast<ClothEntity>(entity))
		cloth->render(worldContext, worldRenderView);
	else if (world::LayerEntity* layer = checkedCast<world::LayerEntity>(entity))
		layer->render(worldContext, worldRenderView);
}

void EntityRenderer::flush(world::WorldContext*, world::WorldRenderView*)
{
}

}
