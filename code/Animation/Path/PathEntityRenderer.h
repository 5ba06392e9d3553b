#pragma once

#include "World/IEntityRenderer.h"

namespace korvane::animation
{

//! Draws a path entity's inner entity through the renderer of the inner entity's type.
class PathEntityRenderer : public world::IEntityRenderer
{
	KORVANE_RTTI_CLASS;

public:
	TypeSet getEntityTypes() const override;

	void render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, world::Entity* entity) override;

	void flush(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView) override;
};

}
