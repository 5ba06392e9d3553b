#pragma once

#include "World/IEntityRenderer.h"

namespace korvane::physics
{

//! Draws nothing itself: hands the children of physics entities to the renderers of their types.
class EntityRenderer : public world::IEntityRenderer
{
	KORVANE_RTTI_CLASS;

public:
	TypeSet getEntityTypes() const override;

	void render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, world::Entity* entity) override;

	void flush(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView) override;
};

}
