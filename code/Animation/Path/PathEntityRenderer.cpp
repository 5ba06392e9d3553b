/*
 * Draws nothing of its own: it forwards the inner entity to the world context, which renders it in
 * the same view. A path entity without an inner entity is skipped.
 */
#include "Animation/Path/PathEntity.h"
#include "Animation/Path/PathEntityRenderer.h"
#include "World/WorldContext.h"

namespace korvane::animation
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.animation.PathEntityRenderer", PathEntityRenderer, world::IEntityRenderer)

world::IEntityRenderer::TypeSet PathEntityRenderer::getEntityTypes() const
{
	return { &PathEntity::getClassTypeInfo() };
}

void PathEntityRenderer::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, world::Entity* entity)
{
	auto* pathEntity = checkedCast<PathEntity>(entity);
	if (pathEntity && pathEntity->getEntity())
		worldContext->render(worldRenderView, pathEntity->getEntity());
}

// Empty because render forwards at once and keeps nothing back to draw later.
void PathEntityRenderer::flush(world::WorldContext*, world::WorldRenderView*)
{
}

}
