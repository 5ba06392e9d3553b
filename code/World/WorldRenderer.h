#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Frustum.h"
#include "Core/Math/Matrix44.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "World/WorldRenderSettings.h"

namespace korvane::render
{
class IRenderSystem;
class IRenderView;
class RenderTargetSet;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::world
{

class Entity;
class PostProcess;
class WorldContext;
class WorldEntityRenderers;
class WorldRenderView;
struct WorldViewOrtho;
struct WorldViewPerspective;

/*! Draws an entity tree through a world render view in depth, velocity, shadow and visual
 * passes. build (main thread) queues a frame slot's render blocks; render (render thread)
 * draws a slot. The caller picks the slot for both and guarantees that a slot is never built
 * while it is drawn: nothing here locks. A pass whose targets cannot be made is switched off
 * for the renderer's life with a warning.
 *
 * The slots' contexts hold the renderer, so destroy must come before the last release.
 */
class WorldRenderer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	enum RenderFlags : uint32_t
	{
		WrfDepthMap = 1,
		WrfShadowMap = 2,
		WrfVelocityMap = 4,
		WrfVisualOpaque = 8,
		WrfVisualAlphaBlend = 16
	};

	//! The shadow-mask chains of the four shadow qualities, by quality.
	static const wchar_t* const ShadowProjectionGuids[4];

	WorldRenderer();

	~WorldRenderer() override;

	//! Always true: passes that cannot be set up are switched off instead.
	bool create(
		const WorldRenderSettings& settings,
		WorldEntityRenderers* entityRenderers,
		resource::IResourceManager* resourceManager,
		render::IRenderSystem* renderSystem,
		render::IRenderView* renderView,
		int32_t multiSample,
		int32_t frameCount
	);

	void destroy();

	void createRenderView(const WorldViewPerspective& perspective, WorldRenderView& outRenderView) const;

	void createRenderView(const WorldViewOrtho& ortho, WorldRenderView& outRenderView) const;

	//! Fills slot frame from the tree; the view gets its eye, lights, shadow mask and depth map.
	void build(WorldRenderView& worldRenderView, Entity* rootEntity, int32_t frame);

	//! Draws the passes of slot frame that flags name, between the view's frame begin and end.
	void render(uint32_t flags, int32_t frame);

	const WorldRenderSettings& getSettings() const { return m_settings; }

	render::RenderTargetSet* getDepthTargetSet() const;

	render::RenderTargetSet* getVelocityTargetSet() const;

	render::RenderTargetSet* getShadowMaskTargetSet() const;

private:
	struct alignas(16) Frame
	{
		Ref<WorldContext> shadow;
		Ref<WorldContext> visual;
		Ref<WorldContext> velocity;
		Ref<WorldContext> depth;
		Frustum viewFrustum;
		Matrix44 viewToLightSpace;
		bool haveDepth = false;
		bool haveVelocity = false;
		bool haveShadow = false;
	};

	WorldRenderSettings m_settings;
	Ref<render::IRenderView> m_renderView;
	Ref<render::RenderTargetSet> m_depthTargetSet;
	Ref<render::RenderTargetSet> m_velocityTargetSet;
	Ref<render::RenderTargetSet> m_shadowTargetSet;
	Ref<render::RenderTargetSet> m_shadowMaskTargetSet;
	Ref<PostProcess> m_shadowMaskProjection;
	std::vector<Frame> m_frames;
	bool m_depthTargetOwnsDepth = false;
	int32_t m_techniqueDefault;
	int32_t m_techniqueDepth;
	int32_t m_techniqueShadow;
	int32_t m_techniqueVelocity;

	void buildVisual(WorldRenderView& worldRenderView, Entity* rootEntity, Frame& frame);

	void buildShadowedVisual(WorldRenderView& worldRenderView, Entity* rootEntity, Frame& frame);

	void setDepthMap(WorldRenderView& worldRenderView, const Frame& frame) const;
};

}
