#pragma once

#include "World/IEntityRenderer.h"

namespace korvane::mesh
{

//! Culls each mesh entity against the view and lets the visible ones queue their blocks.
class MeshEntityRenderer : public world::IEntityRenderer
{
	KORVANE_RTTI_CLASS;

public:
	TypeSet getEntityTypes() const override;

	void render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, world::Entity* entity) override;

	void flush(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView) override;
};

}
