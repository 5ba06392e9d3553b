#pragma once

#include "World/IEntityRenderer.h"

namespace game
{

//! Draws the game's own entity kinds: levels, blocks and the other game entities, and layers.
class EntityRenderer : public korvane::world::IEntityRenderer
{
	KORVANE_RTTI_CLASS;

public:
	TypeSet getEntityTypes() const override;

	void render(korvane::world::WorldContext* worldContext, korvane::world::WorldRenderView* worldRenderView, korvane::world::Entity* entity) override;

	void flush(korvane::world::WorldContext* worldContext, korvane::world::WorldRenderView* worldRenderView) override;
};

}
