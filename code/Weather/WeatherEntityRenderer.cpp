/*
 * Hands a sky or cloud entity to its own render method, with the render context taken from the
 * world context and the view passed through. An entity of another type is skipped without a
 * message.
 */
#include "Render/Context/RenderContext.h"
#include "Weather/CloudEntity.h"
#include "Weather/SkyEntity.h"
#include "Weather/WeatherEntityRenderer.h"
#include "World/WorldContext.h"

namespace korvane::weather
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.weather.WeatherEntityRenderer", WeatherEntityRenderer, world::IEntityRenderer)

WeatherEntityRenderer::TypeSet WeatherEntityRenderer::getEntityTypes() const
{
	return { &SkyEntity::getClassTypeInfo(), &CloudEntity::getClassTypeInfo() };
}

void WeatherEntityRenderer::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, world::Entity* entity)
{
	if (auto* sky = checkedCast<SkyEntity>(entity))
		sky->render(worldContext->getRenderContext(), worldRenderView);
	else if (auto* cloud = checkedCast<CloudEntity>(entity))
		cloud->render(worldContext->getRenderContext(), worldRenderView);
}

// Render calls leave no state behind in this class, so there is nothing to flush.
void WeatherEntityRenderer::flush(world::WorldContext*, world::WorldRenderView*)
{
}

}
