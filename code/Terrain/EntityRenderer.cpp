/*
 * Forwards each entity to the render method of its concrete type, passing the render context taken
 * from the world context. An entity of a type not listed in getEntityTypes falls through the chain
 * and draws nothing.
 */
#include "Terrain/EntityRenderer.h"
#include "Terrain/OceanEntity.h"
#include "Terrain/TerrainEntity.h"
#include "Terrain/UndergrowthEntity.h"
#include "World/WorldContext.h"

namespace korvane::terrain
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.terrain.EntityRenderer", EntityRenderer, world::IEntityRenderer)

world::IEntityRenderer::TypeSet EntityRenderer::getEntityTypes() const
{
	return { &TerrainEntity::getClassTypeInfo(), &OceanEntity::getClassTypeInfo(), &UndergrowthEntity::getClassTypeInfo() };
}

void EntityRenderer::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, world::Entity* entity)
{
	render::RenderContext* renderContext = worldContext->getRenderContext();
	if (auto* terrain = checkedCast<TerrainEntity>(entity))
		terrain->render(renderContext, worldRenderView);
	else if (auto* ocean = checkedCast<OceanEntity>(entity))
		ocean->render(renderContext, worldRenderView);
	else if (auto* undergrowth = checkedCast<UndergrowthEntity>(entity))
		undergrowth->render(renderContext, worldRenderView);
}

// Empty because render hands everything to the entities at once and gathers no batch to finish
// here.
void EntityRenderer::flush(world::WorldContext*, world::WorldRenderView*)
{
}

}
