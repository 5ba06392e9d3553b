/*
 * Draws the two kinds of group entity by handing their children back to the world context one at a
 * time. The context calls render for a group, and render passes each child to the context again,
 * so nested groups unfold by recursion. Nothing is stored between calls.
 */
#include "World/Entity/GroupEntity.h"
#include "World/Entity/GroupEntityRenderer.h"
#include "World/Entity/SpatialGroupEntity.h"
#include "World/WorldContext.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.GroupEntityRenderer", GroupEntityRenderer, IEntityRenderer)

IEntityRenderer::TypeSet GroupEntityRenderer::getEntityTypes() const
{
	return { &GroupEntity::getClassTypeInfo(), &SpatialGroupEntity::getClassTypeInfo() };
}

namespace
{

// By index and re-reading the size: a child's renderer that changes the list cannot make the walk read past its end.
void renderChildren(WorldContext* worldContext, WorldRenderView* worldRenderView, const RefArray<Entity>& children)
{
	for (uint32_t i = 0; i < children.size(); ++i)
		worldContext->render(worldRenderView, children[i]);
}

}

// An entity that is neither kind of group is ignored.
void GroupEntityRenderer::render(WorldContext* worldContext, WorldRenderView* worldRenderView, Entity* entity)
{
	if (GroupEntity* group = checkedCast<GroupEntity>(entity))
		renderChildren(worldContext, worldRenderView, group->getEntities());
	else if (SpatialGroupEntity* spatialGroup = checkedCast<SpatialGroupEntity>(entity))
		renderChildren(worldContext, worldRenderView, spatialGroup->getEntities());
}

// Nothing is collected during the walk, so there is nothing to emit.
void GroupEntityRenderer::flush(WorldContext*, WorldRenderView*)
{
}

}
