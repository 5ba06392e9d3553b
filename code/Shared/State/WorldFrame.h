#pragma once

#include <cstdint>

namespace korvane::render
{
class IRenderView;
class RenderTargetSet;
}

namespace korvane::world
{
class PostProcess;
class WorldRenderer;
class WorldRenderView;
}

namespace game
{

class PostProcessEffect;

/*! Draws a state's world into the view: depth, shadow and velocity maps, then the visual passes
 * into the post-processing targets when a chain exists (and the view takes them), and the chain
 * over them with the effect's published blur. Render thread.
 */
void renderWorldFrame(korvane::render::IRenderView* renderView, korvane::world::WorldRenderer* worldRenderer,
	const korvane::world::WorldRenderView& worldRenderView, korvane::world::PostProcess* postProcess,
	korvane::render::RenderTargetSet* postProcessTargets, PostProcessEffect* postProcessEffect, int32_t frame, float deltaTime);

}
