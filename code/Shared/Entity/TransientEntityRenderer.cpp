/*
 * Hands the entity inside a transient entity back to the world context, so one draw passes through
 * two renderer lookups, first for the wrapper's type and then for the wrapped one.
 */
#include "Shared/Entity/TransientEntity.h"
#include "Shared/Entity/TransientEntityRenderer.h"
#include "World/WorldContext.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.TransientEntityRenderer", TransientEntityRenderer, world::IEntityRenderer)

world::IEntityRenderer::TypeSet TransientEntityRenderer::getEntityTypes() const
{
	return TypeSet{ &TransientEntity::getClassTypeInfo() };
}

void TransientEntityRenderer::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, world::Entity* entity)
{
	// The world context looks the wrapped entity's renderer up and keeps it for the next lookup.
	if (const TransientEntity* transient = checkedCast<TransientEntity>(entity))
		worldContext->render(worldRenderView, transient->getEntity());
}

// Nothing is held back for this call, as render passes the work on at once.
void TransientEntityRenderer::flush(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView)
{
}

}
