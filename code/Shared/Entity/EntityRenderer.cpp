/*
 * Passes an entity to the render method of its own kind, chosen by a chain of casts in which the
 * first match wins. It keeps no state between calls, and an entity that matches no branch is
 * passed over without a message.
 */
#include "Shared/Entity/EntityRenderer.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/Level/LevelEntity.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.EntityRenderer", EntityRenderer, world::IEntityRenderer)

namespace
{

// Kinds that come with the game's decoration; drawn here once they are linked in.
const wchar_t* const c_laterTypes[] = { L"game.BoidsEntity", L"game.ClothEntity" };

}

world::IEntityRenderer::TypeSet EntityRenderer::getEntityTypes() const
{
	TypeSet types = {
		&LevelEntity::getClassTypeInfo(),
		&VoxaEntity::getClassTypeInfo(),
		&GameEntity::getClassTypeInfo(),
		&world::LayerEntity::getClassTypeInfo(),
	};
	// Looked up by name, so this code needs neither class at link time; a name with no type record
	// adds nothing to the set.
	for (const wchar_t* name : c_laterTypes)
	{
		if (const TypeInfo* type = TypeInfo::find(name))
			types.insert(type);
	}
	return types;
}

void EntityRenderer::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, world::Entity* entity)
{
	if (LevelEntity* level = checkedCast<LevelEntity>(entity))
		level->render(worldContext, worldRenderView);
	else if (GameEntity* gameEntity = checkedCast<GameEntity>(entity))
		gameEntity->render(worldContext, worldRenderView);
	// Boids and cloth are drawn here, in that order, once they exist.
	else if (world::LayerEntity* layer = checkedCast<world::LayerEntity>(entity))
		layer->render(worldContext, worldRenderView);
}

// Render hands each entity straight on and gathers nothing here, so no work is left to flush.
void EntityRenderer::flush(world::WorldContext*, world::WorldRenderView*)
{
}

}
