/*
 * Sends physics entities back through the world context, so that each child is drawn by whichever
 * renderer serves its type. An articulated entity is unpacked into rigid entities, which are a
 * type this renderer also serves, so each of them passes through render again before its own child
 * is drawn.
 */
#include "Physics/Entity/ArticulatedEntity.h"
#include "Physics/Entity/EntityRenderer.h"
#include "Physics/Entity/RigidEntity.h"
#include "World/WorldContext.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.EntityRenderer", EntityRenderer, world::IEntityRenderer)

EntityRenderer::TypeSet EntityRenderer::getEntityTypes() const
{
	return { &RigidEntity::getClassTypeInfo(), &ArticulatedEntity::getClassTypeInfo() };
}

void EntityRenderer::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, world::Entity* entity)
{
	if (RigidEntity* rigidEntity = checkedCast<RigidEntity>(entity))
	{
		// A rigid entity may have no child, and then there is nothing to draw.
		if (rigidEntity->getEntity())
			worldContext->render(worldRenderView, rigidEntity->getEntity());
	}
	else if (ArticulatedEntity* articulatedEntity = checkedCast<ArticulatedEntity>(entity))
	{
		// The context keeps the last type and its renderer, so children of one type cost no search.
		const RefArray<RigidEntity>& entities = articulatedEntity->getEntities();
		for (uint32_t i = 0; i < entities.size(); ++i)
			worldContext->render(worldRenderView, entities[i]);
	}
}

// Empty because render keeps nothing back for later.
void EntityRenderer::flush(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView)
{
}

}
