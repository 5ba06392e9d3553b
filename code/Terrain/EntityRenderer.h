#pragma once

#include "World/IEntityRenderer.h"

namespace korvane::terrain
{

//! Lets terrain, ocean and undergrowth entities queue their blocks; keeps no state.
class EntityRenderer : public world::IEntityRenderer
{
	KORVANE_RTTI_CLASS;

public:
	TypeSet getEntityTypes() const override;

	void render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, world::Entity* entity) override;

	void flush(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView) override;
};

}
