#pragma once

#include "World/IEntityRenderer.h"

namespace korvane::weather
{

//! Lets sky and cloud entities queue their blocks; holds nothing.
class WeatherEntityRenderer : public world::IEntityRenderer
{
	KORVANE_RTTI_CLASS;

public:
	TypeSet getEntityTypes() const override;

	void render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, world::Entity* entity) override;

	void flush(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView) override;
};

}
