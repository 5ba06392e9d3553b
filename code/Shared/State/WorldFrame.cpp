/*
 * Draws one frame in one of two ways, chosen by the postProcessing flag. With a chain, the visual
 * passes land in its targets and the chain then draws from them; otherwise they go to whatever
 * target the view has current, and the function ends there.
 */
#include "Render/IRenderView.h"
#include "Render/RenderTargetSet.h"
#include "Shared/Effect/PostProcessEffect.h"
#include "Shared/State/WorldFrame.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessParams.h"
#include "World/WorldRenderView.h"
#include "World/WorldRenderer.h"

namespace game
{

using namespace korvane;

void renderWorldFrame(render::IRenderView* renderView, world::WorldRenderer* worldRenderer, const world::WorldRenderView& worldRenderView,
	world::PostProcess* postProcess, render::RenderTargetSet* postProcessTargets, PostProcessEffect* postProcessEffect, int32_t frame, float deltaTime)
{
	if (!renderView || !worldRenderer)
		return;
	// Drawn ahead of the begin and end pair; the chain takes the depth and velocity sets at the
	// end.
	worldRenderer->render(world::WorldRenderer::WrfDepthMap | world::WorldRenderer::WrfShadowMap | world::WorldRenderer::WrfVelocityMap, frame);
	// begin is tried only when the chain and its targets both exist. If it fails, the frame is
	// drawn without post-processing and end is not called.
	const bool postProcessing = postProcess && postProcessTargets && renderView->begin(postProcessTargets, 0, true);
	// The targets still hold the previous frame.
	const render::Color4f black = { 0.0f, 0.0f, 0.0f, 0.0f };
	renderView->clear(render::ClearColor, &black, 1.0f, 0);
	worldRenderer->render(world::WorldRenderer::WrfVisualOpaque | world::WorldRenderer::WrfVisualAlphaBlend, frame);
	if (!postProcessing)
		return;
	renderView->end();
	if (postProcessEffect)
		postProcessEffect->apply(postProcess);
	world::PostProcessParams params;
	params.viewFrustum = worldRenderView.getViewFrustum();
	params.projection = worldRenderView.getProjection();
	params.deltaTime = deltaTime;
	postProcess->render(renderView, postProcessTargets, worldRenderer->getDepthTargetSet(), worldRenderer->getVelocityTargetSet(),
		worldRenderer->getShadowMaskTargetSet(), params);
}

}
