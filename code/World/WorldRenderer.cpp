/*
 * Builds and draws the passes of a scene from per-slot contexts. create makes the targets of the
 * enabled passes, clears the setting of a pass that fails and gives each slot its contexts. build
 * sends the entity tree through one context per pass and records in the slot which passes it
 * filled, with the frustum and light matrix that drawing needs. render works from the slot, the
 * settings and the targets in order of dependency: depth, velocity, shadow map, the shadow mask
 * made from shadow map and depth, and last the visual pass.
 */
#include <algorithm>
#include "Core/Guid.h"
#include "Core/Log/Log.h"
#include "Render/Context/RenderContext.h"
#include "Render/IRenderSystem.h"
#include "Render/IRenderView.h"
#include "Render/ISimpleTexture.h"
#include "Render/ParameterHandle.h"
#include "Render/RenderTargetSet.h"
#include "Resource/IResourceManager.h"
#include "World/Entity/Entity.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessParams.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/Shadow/ShadowProjection.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"
#include "World/WorldRenderer.h"
#include "World/WorldViewProjection.h"

namespace korvane::world
{
namespace
{

Ref<render::RenderTargetSet> createTargetSet(render::IRenderSystem* renderSystem, int32_t count, int32_t width, int32_t height, int32_t multiSample, bool depthStencil, render::TextureFormat format)
{
	render::RenderTargetSetCreateDesc desc;
	desc.count = count;
	desc.width = width;
	desc.height = height;
	desc.multiSample = multiSample;
	desc.depthStencil = depthStencil;
	for (int32_t i = 0; i < count; ++i)
		desc.targets[i] = format;
	return renderSystem->createRenderTargetSet(desc);
}

render::ISimpleTexture* colorTexture(render::RenderTargetSet* set)
{
	return set ? checkedCast<render::ISimpleTexture>(set->getColorTexture(0).ptr()) : nullptr;
}

// A view whose determinant is this small has no usable inverse: the identity stands in.
constexpr float c_viewDeterminantLimit = 1e-6f;

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.WorldRenderer", WorldRenderer, Object)

const wchar_t* const WorldRenderer::ShadowProjectionGuids[4] =
{
	L"{19222311-363F-CB45-86E5-34D376CDA8AD}",
	L"{7D4D38B9-1E43-8046-B1A4-705CFEF9B8EB}",
	L"{57FD53AF-547A-9F46-8C94-B4D24EFB63BC}",
	L"{FABC4017-4D65-604D-B9AB-9FC03FE3CE43}"
};

WorldRenderer::WorldRenderer()
:	m_techniqueDefault(render::getParameterHandle(L"Default"))
,	m_techniqueDepth(render::getParameterHandle(L"Depth"))
,	m_techniqueShadow(render::getParameterHandle(L"Shadow"))
,	m_techniqueVelocity(render::getParameterHandle(L"Velocity"))
{
}

WorldRenderer::~WorldRenderer() = default;

bool WorldRenderer::create(
	const WorldRenderSettings& settings,
	WorldEntityRenderers* entityRenderers,
	resource::IResourceManager* resourceManager,
	render::IRenderSystem* renderSystem,
	render::IRenderView* renderView,
	int32_t multiSample,
	int32_t frameCount
)
{
	// A copy, because create switches off the flags of passes that fail; getSettings reports the
	// flags after those changes.
	m_settings = settings;
	m_renderView = renderView;
	m_frames.assign(size_t(std::max(frameCount, 0)), Frame());
	const int32_t width = renderView->getWidth();
	const int32_t height = renderView->getHeight();

	// Shadows need this target even with the depth pass off, because the mask projection reads it.
	if (m_settings.m_depthPassEnabled || m_settings.m_shadowsEnabled)
	{
		// It has no depth buffer of its own and shares the view's, which render clears before the
		// first pass.
		m_depthTargetSet = createTargetSet(renderSystem, 1, width, height, multiSample, false, render::TfR16F);
		if (!m_depthTargetSet && multiSample > 0)
		{
			// The retry drops multisampling, and a single-sample target cannot be paired with a
			// multisampled depth buffer, so it gets its own. m_depthTargetOwnsDepth tells render
			// to clear that one.
			m_depthTargetSet = createTargetSet(renderSystem, 1, width, height, 0, true, render::TfR16F);
			if (m_depthTargetSet)
			{
				log::warning << L"MSAA depth render target unsupported; may cause poor performance" << Endl;
				m_depthTargetOwnsDepth = true;
			}
		}
		if (!m_depthTargetSet)
		{
			log::warning << L"Unable to create depth render target; depth disabled" << Endl;
			m_settings.m_depthPassEnabled = false;
		}
	}

	if (m_settings.m_velocityPassEnable)
	{
		// Two targets, for the current and the previous velocity; render swaps them.
		m_velocityTargetSet = createTargetSet(renderSystem, 2, width, height, multiSample, false, render::TfR16G16B16A16F);
		if (!m_velocityTargetSet)
		{
			log::warning << L"Unable to create velocity render target; velocity disabled" << Endl;
			m_settings.m_velocityPassEnable = false;
		}
	}

	if (m_settings.m_shadowsEnabled)
	{
		// With a resolution of 1024, SqLow gives 256, SqMedium 512, and SqNoFilter and SqHigh the
		// full 1024.
		int32_t side = m_settings.m_shadowMapResolution;
		if (m_settings.m_shadowsQuality == WorldRenderSettings::SqLow)
			side /= 4;
		else if (m_settings.m_shadowsQuality == WorldRenderSettings::SqMedium)
			side /= 2;
		m_shadowTargetSet = createTargetSet(renderSystem, 1, side, side, 0, true, render::TfR32F);

		const bool fullMask = m_settings.m_shadowsQuality == WorldRenderSettings::SqHigh;
		// Only SqHigh projects at full size; a 1280 by 720 view otherwise gets a 640 by 360 mask.
		m_shadowMaskTargetSet = createTargetSet(renderSystem, 1, fullMask ? width : width / 2, fullMask ? height : height / 2, 0, false, render::TfR8);

		if (!m_shadowTargetSet || !m_shadowMaskTargetSet)
		{
			log::warning << L"Unable to create shadow render targets; shadows disabled" << Endl;
			m_settings.m_shadowsEnabled = false;
		}
		else
		{
			// The depth target is the projection's input −2: without it there is nothing to project onto.
			const int32_t quality = std::clamp<int32_t>(m_settings.m_shadowsQuality, 0, 3);
			// The clamp keeps a quality value outside the enum within the table of four.
			resource::ResourceRef<PostProcessSettings> projectionSettings{ Guid(std::wstring(ShadowProjectionGuids[quality])) };
			// validate is reached only after a successful bind; a missing depth target or resource
			// manager also ends with shadows switched off.
			bool created = m_depthTargetSet && resourceManager && resourceManager->bind(projectionSettings) && projectionSettings.validate();
			if (created)
			{
				m_shadowMaskProjection = new PostProcess();
				created = m_shadowMaskProjection->create(projectionSettings.get(), resourceManager, renderSystem,
					uint32_t(m_shadowMaskTargetSet->getWidth()), uint32_t(m_shadowMaskTargetSet->getHeight()));
			}
			if (!created)
			{
				log::warning << L"Unable to create shadow projection process; shadows disabled" << Endl;
				m_settings.m_shadowsEnabled = false;
				if (m_shadowMaskProjection)
				{
					m_shadowMaskProjection->destroy();
					m_shadowMaskProjection = nullptr;
				}
			}
		}

		if (!m_settings.m_shadowsEnabled)
		{
			destroyAndRelease(m_shadowTargetSet);
			destroyAndRelease(m_shadowMaskTargetSet);
		}
	}

	// A depth target made only for shadows that then failed is of no use.
	const bool depth = m_depthTargetSet && (m_settings.m_depthPassEnabled || m_settings.m_shadowsEnabled);
	// A missing context marks a pass as off. The visual context is made for each slot, so build
	// uses it without a test.
	for (Frame& frame : m_frames)
	{
		if (depth)
			frame.depth = new WorldContext(this, entityRenderers);
		if (m_settings.m_velocityPassEnable)
			frame.velocity = new WorldContext(this, entityRenderers);
		if (m_settings.m_shadowsEnabled)
			frame.shadow = new WorldContext(this, entityRenderers);
		frame.visual = new WorldContext(this, entityRenderers);
	}
	return true;
}

void WorldRenderer::destroy()
{
	// Dropping the contexts first breaks the cycle with the renderer they hold. The slots stay in
	// m_frames with null contexts, so build and render must not follow without a new create.
	for (Frame& frame : m_frames)
	{
		frame.shadow = nullptr;
		frame.visual = nullptr;
		frame.velocity = nullptr;
		frame.depth = nullptr;
	}
	if (m_shadowMaskProjection)
	{
		m_shadowMaskProjection->destroy();
		m_shadowMaskProjection = nullptr;
	}
	destroyAndRelease(m_shadowMaskTargetSet);
	destroyAndRelease(m_shadowTargetSet);
	destroyAndRelease(m_velocityTargetSet);
	destroyAndRelease(m_depthTargetSet);
	m_renderView = nullptr;
}

void WorldRenderer::createRenderView(const WorldViewPerspective& perspective, WorldRenderView& outRenderView) const
{
	setupRenderView(perspective, m_settings.m_viewNearZ, m_settings.m_viewFarZ, outRenderView);
}

void WorldRenderer::createRenderView(const WorldViewOrtho& ortho, WorldRenderView& outRenderView) const
{
	setupRenderView(ortho, m_settings.m_viewFarZ, outRenderView);
}

void WorldRenderer::build(WorldRenderView& worldRenderView, Entity* rootEntity, int32_t frameIndex)
{
	if (frameIndex < 0 || size_t(frameIndex) >= m_frames.size())
		return;
	Frame& frame = m_frames[size_t(frameIndex)];

	// The flags still describe the slot's previous build here, so they must be read before the
	// resets below. The visual context has no flag because each build fills it.
	if (frame.haveDepth && frame.depth)
		frame.depth->getRenderContext()->flush();
	if (frame.haveVelocity && frame.velocity)
		frame.velocity->getRenderContext()->flush();
	if (frame.haveShadow && frame.shadow)
		frame.shadow->getRenderContext()->flush();
	frame.visual->getRenderContext()->flush();

	frame.haveDepth = false;
	if (frame.depth)
	{
		// Works on a copy, so the technique change and anything entities add to the view, lights
		// included, are dropped afterwards. The copy carries both view matrices over.
		WorldRenderView depthView = worldRenderView;
		depthView.setTechnique(m_techniqueDepth);
		frame.depth->render(&depthView, rootEntity);
		frame.depth->flush(&depthView);
		// Set before the visual pass is built, because setDepthMap reads it to decide whether the
		// view gets the depth texture.
		frame.haveDepth = true;
	}

	frame.haveVelocity = false;
	if (frame.velocity)
	{
		WorldRenderView velocityView = worldRenderView;
		velocityView.setTechnique(m_techniqueVelocity);
		frame.velocity->render(&velocityView, rootEntity);
		frame.velocity->flush(&velocityView);
		frame.haveVelocity = true;
	}

	if (m_settings.m_shadowsEnabled)
		buildShadowedVisual(worldRenderView, rootEntity, frame);
	else
		buildVisual(worldRenderView, rootEntity, frame);

	// Kept for render, which gets a slot index and no view.
	frame.viewFrustum = worldRenderView.getViewFrustum();
}

void WorldRenderer::buildVisual(WorldRenderView& worldRenderView, Entity* rootEntity, Frame& frame)
{
	// Row 3 of the inverse view is the camera's place in the world: a view that only translates by
	// (0, 0, 10) puts the eye at (0, 0, -10).
	worldRenderView.setEyePosition(worldRenderView.getView().inverse(c_viewDeterminantLimit).getRow(3));
	// Without this, lights would pile up to the limit of four over successive builds. Those added
	// now stay in the view for the next build's shadow test.
	worldRenderView.resetLights();
	worldRenderView.setShadowMask(nullptr);
	setDepthMap(worldRenderView, frame);

	frame.visual->render(&worldRenderView, rootEntity);
	frame.visual->flush(&worldRenderView);
	frame.haveShadow = false;
}

void WorldRenderer::buildShadowedVisual(WorldRenderView& worldRenderView, Entity* rootEntity, Frame& frame)
{
	// The lights are those the light entities added during the previous build with this view.
	if (worldRenderView.getLightCount() <= 0 || worldRenderView.getLight(0).type != LtDirectional)
	{
		// The first build with a fresh view ends here, having no lights yet. Only light 0 is
		// tested, so a sun listed behind a point light casts no shadows.
		buildVisual(worldRenderView, rootEntity, frame);
		return;
	}

	const Matrix44 inverse = worldRenderView.getView().inverse(c_viewDeterminantLimit);
	const Vector4 eye = inverse.getRow(3);

	Matrix44 lightView, lightProjection;
	Frustum shadowFrustum = worldRenderView.getCullFrustum();
	const ShadowProjectionFunction projection = getShadowProjection(m_settings.m_shadowsProjection);
	if (!projection(m_settings, inverse, worldRenderView.getLight(0).direction, worldRenderView.getViewFrustum(), worldRenderView.getShadowBox(), lightView, lightProjection, shadowFrustum))
	{
		// No usable light volume (an empty shadow box, a light without direction): no shadows this frame.
		buildVisual(worldRenderView, rootEntity, frame);
		return;
	}
	// Read left to right for row vectors: view space to world, world to light, light to its
	// projection. render hands the product to the mask projection.
	frame.viewToLightSpace = inverse * lightView * lightProjection;

	// A fresh view instead of a copy, so no lights, mask or depth map come along. The eye set
	// below is the camera's, not the light's.
	WorldRenderView shadowView;
	shadowView.setTechnique(m_techniqueShadow);
	shadowView.setProjection(lightProjection);
	shadowView.setView(lightView);
	shadowView.setEyePosition(eye);
	shadowView.setViewFrustum(shadowFrustum);
	shadowView.setCullFrustum(shadowFrustum);
	shadowView.setTimes(worldRenderView.getTime(), worldRenderView.getDeltaTime(), worldRenderView.getInterval());
	frame.shadow->render(&shadowView, rootEntity);
	frame.shadow->flush(&shadowView);

	// Has to follow the projection call, which reads the direction of light 0.
	worldRenderView.resetLights();
	worldRenderView.setEyePosition(eye);
	// Only the reference is set now; render fills the mask before it draws the visual pass.
	worldRenderView.setShadowMask(colorTexture(m_shadowMaskTargetSet));
	setDepthMap(worldRenderView, frame);

	frame.visual->render(&worldRenderView, rootEntity);
	frame.visual->flush(&worldRenderView);
	frame.haveShadow = true;
}

void WorldRenderer::setDepthMap(WorldRenderView& worldRenderView, const Frame& frame) const
{
	worldRenderView.setDepthMap(frame.haveDepth ? colorTexture(m_depthTargetSet) : nullptr);
}

void WorldRenderer::render(uint32_t flags, int32_t frameIndex)
{
	if (frameIndex < 0 || size_t(frameIndex) >= m_frames.size())
		return;
	const Frame& frame = m_frames[size_t(frameIndex)];
	render::IRenderView* view = m_renderView;

	const render::Color4f none{ 0.0f, 0.0f, 0.0f, 0.0f };
	// The passes that share the view's depth buffer do not clear it themselves, so this must come
	// first.
	view->clear(render::ClearDepth, &none, 1.0f, 0);

	if ((flags & WrfDepthMap) && frame.haveDepth && view->begin(m_depthTargetSet, 0, !m_depthTargetOwnsDepth))
	{
		// Pixels that no geometry covers keep the far distance, 100 with the default settings.
		const float f = m_settings.m_viewFarZ;
		const render::Color4f farColor{ f, f, f, f };
		view->clear(uint32_t(render::ClearColor) | (m_depthTargetOwnsDepth ? uint32_t(render::ClearDepth) : 0u), &farColor, 1.0f, 0);
		frame.depth->getRenderContext()->render(view, render::RqOpaque);
		view->end();
	}

	if ((flags & WrfVelocityMap) && frame.haveVelocity)
	{
		// Target 1 keeps the previous frame's velocity.
		m_velocityTargetSet->swap(0, 1);
		if (view->begin(m_velocityTargetSet, 0, true))
		{
			view->clear(render::ClearColor, &none, 1.0f, 0);
			frame.velocity->getRenderContext()->render(view, render::RqOpaque);
			view->end();
		}
	}

	// The mask projection reads the depth target, so the slot's depth pass must be drawn first, in
	// this call or an earlier one.
	if ((flags & WrfShadowMap) && frame.haveShadow)
	{
		if (view->begin(m_shadowTargetSet, 0, false))
		{
			const float z = m_settings.m_shadowFarZ;
			const render::Color4f farColor{ z, z, z, z };
			view->clear(render::ClearColor | render::ClearDepth, &farColor, 1.0f, 0);
			frame.shadow->getRenderContext()->render(view, render::RqOpaque);
			view->end();
		}
		if (view->begin(m_shadowMaskTargetSet, 0, false))
		{
			PostProcessParams params;
			params.viewFrustum = frame.viewFrustum;
			params.projection = frame.viewToLightSpace;
			params.shadowFarZ = m_settings.m_shadowFarZ;
			params.shadowMapBias = m_settings.m_shadowMapBias;
			params.deltaTime = 0.0f;
			m_shadowMaskProjection->render(view, m_shadowTargetSet, m_depthTargetSet, nullptr, nullptr, params);
			view->end();
		}
	}

	if (flags & (WrfVisualOpaque | WrfVisualAlphaBlend))
	{
		// Overlay blocks go with either visual flag: WrfVisualOpaque alone draws overlay and
		// opaque.
		uint32_t queues = render::RqOverlay;
		if (flags & WrfVisualOpaque)
			queues |= render::RqOpaque;
		if (flags & WrfVisualAlphaBlend)
			queues |= render::RqAlphaBlend;
		frame.visual->getRenderContext()->render(view, queues);
	}
}

// May be set while m_depthPassEnabled is false, since shadows alone also create it.
render::RenderTargetSet* WorldRenderer::getDepthTargetSet() const
{
	return m_depthTargetSet;
}

// Null when create did not set up the velocity pass.
render::RenderTargetSet* WorldRenderer::getVelocityTargetSet() const
{
	return m_velocityTargetSet;
}

render::RenderTargetSet* WorldRenderer::getShadowMaskTargetSet() const
{
	return m_shadowMaskTargetSet;
}

}
