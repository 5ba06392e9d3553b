#pragma once

#include "World/IEntityRenderer.h"

namespace game
{

/*! Draws a transient entity by drawing the entity it wraps with the renderer registered for
 * that entity's type. It queues nothing of its own and writes no buffer.
 */
class TransientEntityRenderer : public korvane::world::IEntityRenderer
{
	KORVANE_RTTI_CLASS;

public:
	TypeSet getEntityTypes() const override;

	void render(korvane::world::WorldContext* worldContext, korvane::world::WorldRenderView* worldRenderView, korvane::world::Entity* entity) override;

	void flush(korvane::world::WorldContext* worldContext, korvane::world::WorldRenderView* worldRenderView) override;
};

}
