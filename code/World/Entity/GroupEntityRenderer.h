#pragma once

#include "World/IEntityRenderer.h"

namespace korvane::world
{

/*! Renders the children of group and spatial group entities through the context, in child
 * order. Nothing of the group's placement is passed on: a spatial group moves its children's
 * own transforms.
 */
class GroupEntityRenderer : public IEntityRenderer
{
	KORVANE_RTTI_CLASS;

public:
	TypeSet getEntityTypes() const override;

	void render(WorldContext* worldContext, WorldRenderView* worldRenderView, Entity* entity) override;

	void flush(WorldContext* worldContext, WorldRenderView* worldRenderView) override;
};

}
