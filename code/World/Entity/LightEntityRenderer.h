#pragma once

#include "Core/Math/Random.h"
#include "World/IEntityRenderer.h"

namespace korvane::world
{

/*! Turns directional and visible point lights into the light records of the view (at most four).
 * Flickering point lights are dimmed by one low-pass filtered random value, advanced at every
 * flush, so all of them pulse together, each by its own amount.
 */
class LightEntityRenderer : public IEntityRenderer
{
	KORVANE_RTTI_CLASS;

public:
	LightEntityRenderer();

	TypeSet getEntityTypes() const override;

	void render(WorldContext* worldContext, WorldRenderView* worldRenderView, Entity* entity) override;

	void flush(WorldContext* worldContext, WorldRenderView* worldRenderView) override;

	float getFlicker() const { return m_flicker; }

private:
	Random m_random;
	float m_flicker;
};

}
