/*
 * Builds world renderers on fake render objects and checks which targets they request, which
 * passes stay on and what each frame draws. The fixture stores shadow-mask chains in a content
 * database, create() makes a renderer from the fixture's settings, and the fake system records or
 * refuses target requests. A test then builds a slot from an entity tree, clears the journal and
 * renders the same slot, so the journal holds the calls of that render alone. Settings changed in
 * a loop carry over to its next case, so each loop sets again whatever its cases vary.
 */
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Render/Resource/ContentDatabase.h"
#include "Resource/ResourceManager.h"
#include "World/Entity/DirectionalLightEntity.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/GroupEntityRenderer.h"
#include "World/Entity/LightEntityRenderer.h"
#include "World/PostProcess/PostProcessFactory.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/PostProcess/PostProcessStepSmProj.h"
#include "World/PostProcess/PostProcessFakes.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"
#include "World/WorldRenderer.h"
#include "World/WorldViewPerspective.h"
#include "World/WorldTestSupport.h"
#include "World/Renderer/PerspectiveView.h"

namespace korvane::world::test
{
namespace
{

// World renderers over fake render objects; the shadow-mask chains are stored under their fixed GUIDs.
class WorldRendererTest : public FakeChainTest
{
protected:
	void SetUp() override
	{
		FakeChainTest::SetUp();
		ASSERT_TRUE(m_content.get());
		// The factory reads from the same database that storeProjection() writes to; this is how a
		// renderer finds a chain stored after SetUp.
		m_resourceManager->addFactory(new PostProcessFactory(m_content.get()));

		m_entityRenderers = new WorldEntityRenderers();
		m_entityRenderers->add(new GroupEntityRenderer());
		// Shadows need a gathered light, so without this renderer the second frame of the slot
		// test would have no shadow passes.
		m_entityRenderers->add(new LightEntityRenderer());

		m_settings.m_shadowsEnabled = true;
		// The full size from which the quality derives the shadow map's side: 1024 stays 1024 for
		// SqNoFilter and SqHigh, and becomes 512 for SqMedium and 256 for SqLow.
		m_settings.m_shadowMapResolution = 1024;
	}

	//! A chain of one shadow-mask projection step, stored under the GUID of that quality.
	void storeProjection(int32_t quality)
	{
		Ref<PostProcessStepSmProj> step = new PostProcessStepSmProj();
		step->m_shader = resource::ResourceRef<render::Shader>(m_shaderGuid);
		Ref<PostProcessSettings> settings = new PostProcessSettings({}, refArray<PostProcessStep>({ step }), false);
		// The quality is used directly as an index, so it must be one that has an entry in the
		// GUID table.
		const Guid guid(std::wstring(WorldRenderer::ShadowProjectionGuids[quality]));
		// A failed ASSERT leaves just this helper; the calling test runs on and then meets a
		// renderer without its projection chain.
		ASSERT_TRUE(m_content.add(settings, nullptr, &guid).isValid());
	}

	Ref<WorldRenderer> create(int32_t multiSample = 0)
	{
		Ref<WorldRenderer> renderer = new WorldRenderer();
		// EXPECT, because ASSERT returns without a value and does not compile in a function that
		// returns a Ref. The closing 3 is the number of frame slots, so tests may use slots 0 to
		// 2.
		EXPECT_TRUE(renderer->create(m_settings, m_entityRenderers, m_resourceManager, m_system, m_view, multiSample, 3));
		return renderer;
	}

	//! The warning lines, without the resource manager's own.
	static std::vector<std::wstring> warnings(const korvane::test::LogCapture& capture)
	{
		std::vector<std::wstring> lines;
		for (const std::wstring& line : capture.lines())
		{
			// Selection is by wording: a renderer warning with neither of these words is dropped
			// here and would go unnoticed by the tests.
			if (line.find(L"disabled") != std::wstring::npos || line.find(L"MSAA") != std::wstring::npos)
				lines.push_back(line);
		}
		return lines;
	}

	render::test::ContentDatabase m_content;
	Ref<WorldEntityRenderers> m_entityRenderers;
	// GoogleTest makes a new fixture for each test, so changes to these settings never reach
	// another test.
	WorldRenderSettings m_settings;
};

// Runs one renderer per quality against the 64 × 64 view. The mask has half the view's side, 32,
// except at SqHigh, where it has the full 64.
TEST_F(WorldRendererTest, ShadowTargetsFollowTheQuality)
{
	using WRS = WorldRenderSettings;
	struct Case
	{
		WRS::ShadowQuality quality;
		int32_t shadowSide;
		int32_t maskSide;
	};
	const Case cases[] =
	{
		{ WRS::SqNoFilter, 1024, 32 },
		{ WRS::SqLow, 256, 32 },
		{ WRS::SqMedium, 512, 32 },
		{ WRS::SqHigh, 1024, 64 }
	};

	for (const Case& c : cases)
	{
		SCOPED_TRACE(int(c.quality));
		// Each quality looks up its own GUID; without this chain the renderer would warn and
		// switch its shadows off.
		storeProjection(c.quality);
		m_settings.m_shadowsQuality = c.quality;
		m_settings.m_depthPassEnabled = false;
		// The fake system is shared by all cases, and the checks below index the descriptions from
		// 0, so those of the previous case must go first.
		m_system->targetDescs.clear();
		korvane::test::LogCapture log(log::warning);
		Ref<WorldRenderer> renderer = create();
		EXPECT_TRUE(warnings(log).empty());
		EXPECT_TRUE(renderer->getSettings().m_shadowsEnabled);

		// Depth (made for the shadows although its pass is off), shadow map, mask.
		const std::vector<render::RenderTargetSetCreateDesc>& descs = m_system->targetDescs;
		// Stops the test before the indexing below could read past the end of a shorter list.
		ASSERT_EQ(3u, descs.size());
		EXPECT_EQ(64, descs[0].width);
		EXPECT_EQ(render::TfR16F, descs[0].targets[0]);
		EXPECT_FALSE(descs[0].depthStencil);
		EXPECT_EQ(c.shadowSide, descs[1].width);
		EXPECT_EQ(c.shadowSide, descs[1].height);
		EXPECT_TRUE(descs[1].depthStencil);
		EXPECT_EQ(render::TfR32F, descs[1].targets[0]);
		EXPECT_EQ(c.maskSide, descs[2].width);
		EXPECT_EQ(c.maskSide, descs[2].height);
		EXPECT_EQ(render::TfR8, descs[2].targets[0]);
		ASSERT_TRUE(renderer->getDepthTargetSet());
		ASSERT_TRUE(renderer->getShadowMaskTargetSet());
		EXPECT_EQ(c.maskSide, renderer->getShadowMaskTargetSet()->getWidth());
		renderer->destroy();
	}
}

// Makes one resource fail per case and compares the warnings, the remaining passes and the frame.
// Losing depth also costs the shadows, as their projection needs the depth map; losing velocity
// costs nothing else.
TEST_F(WorldRendererTest, PassesThatCannotBeSetUpAreSwitchedOffAndTheFrameStillDraws)
{
	storeProjection(WorldRenderSettings::SqMedium);
	struct Case
	{
		const char* name;
		// Returns true for a target the fake system is to refuse; an empty function refuses none.
		std::function<bool(const render::RenderTargetSetCreateDesc&)> refuse;
		bool projectionStored;
		// Expected warnings in the order they are logged, since the whole vector is compared.
		std::vector<std::wstring> lines;
		bool depth, velocity, shadows;
	};
	const Case cases[] =
	{
		{ "depth", [](const auto& d) { return d.targets[0] == render::TfR16F; }, true,
			{ L"Unable to create depth render target; depth disabled", L"Unable to create shadow projection process; shadows disabled" }, false, true, false },
		{ "velocity", [](const auto& d) { return d.targets[0] == render::TfR16G16B16A16F; }, true,
			{ L"Unable to create velocity render target; velocity disabled" }, true, false, true },
		{ "shadow map", [](const auto& d) { return d.targets[0] == render::TfR32F; }, true,
			{ L"Unable to create shadow render targets; shadows disabled" }, true, true, false },
		{ "mask", [](const auto& d) { return d.targets[0] == render::TfR8; }, true,
			{ L"Unable to create shadow render targets; shadows disabled" }, true, true, false },
		{ "projection", nullptr, false,
			{ L"Unable to create shadow projection process; shadows disabled" }, true, true, false }
	};

	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		m_system->refuse = c.refuse;
		m_system->targets.clear();
		m_settings.m_velocityPassEnable = true;
		// Only the SqMedium chain was stored above, so choosing SqLow makes the projection lookup
		// fail without refusing any target.
		m_settings.m_shadowsQuality = c.projectionStored ? WorldRenderSettings::SqMedium : WorldRenderSettings::SqLow;
		korvane::test::LogCapture log(log::warning);
		Ref<WorldRenderer> renderer = create();
		EXPECT_EQ(c.lines, warnings(log));
		// Passes are switched off in the renderer's own settings. m_settings keeps its shadows
		// enabled, which the next case relies on.
		EXPECT_EQ(c.depth, renderer->getSettings().m_depthPassEnabled);
		EXPECT_EQ(c.velocity, renderer->getSettings().m_velocityPassEnable);
		EXPECT_EQ(c.shadows, renderer->getSettings().m_shadowsEnabled);
		EXPECT_EQ(c.shadows, renderer->getShadowMaskTargetSet() != nullptr);

		// Shadow targets of a switched-off shadow pass are destroyed.
		if (!c.shadows)
		{
			for (FakeTargetSet* set : m_system->targets)
			{
				// Tells shadow targets by width: 512 or 256 for the map, 32 for the mask. Depth
				// and velocity targets are 64 wide and so are passed over.
				if (set->getWidth() == 512 || set->getWidth() == 256 || set->getWidth() == 32)
				{
					EXPECT_EQ(1, set->destroyed) << set->name;
				}
			}
		}

		// The frame draws with whatever passes are left.
		Ref<GroupEntity> root = new GroupEntity();
		WorldRenderView view = perspectiveView(renderer);
		renderer->build(view, root, 0);
		m_journal.clear();
		renderer->render(WorldRenderer::WrfDepthMap | WorldRenderer::WrfVelocityMap | WorldRenderer::WrfShadowMap | WorldRenderer::WrfVisualOpaque, 0);
		// Depth and velocity each begin a 64 × 64 target once, so taking velocity off the count
		// leaves depth. With both passes on that is 2 − 1 = 1; with depth refused, 1 − 1 = 0.
		EXPECT_EQ(c.depth ? 1 : 0, int(std::count(m_journal.begin(), m_journal.end(), "begin 64x64")) - (c.velocity ? 1 : 0));
		EXPECT_TRUE(m_view->stack.empty());
		renderer->destroy();
	}
}

TEST_F(WorldRendererTest, RefusedMultiSampledDepthFallsBackToItsOwnDepthStencil)
{
	// Without shadows the depth target is the only one requested, which keeps the description
	// count below at two.
	m_settings.m_shadowsEnabled = false;
	m_system->refuse = [](const render::RenderTargetSetCreateDesc& d) { return d.targets[0] == render::TfR16F && d.multiSample > 0; };
	korvane::test::LogCapture log(log::warning);
	Ref<WorldRenderer> renderer = create(4);
	EXPECT_EQ(std::vector<std::wstring>{ L"MSAA depth render target unsupported; may cause poor performance" }, warnings(log));
	// Refused requests are recorded too: entry 0 is the four-sample attempt, entry 1 the
	// single-sampled fallback.
	ASSERT_EQ(2u, m_system->targetDescs.size());
	EXPECT_EQ(0, m_system->targetDescs[1].multiSample);
	EXPECT_TRUE(m_system->targetDescs[1].depthStencil);

	// The depth pass clears colour and depth and does not keep the view's depth-stencil.
	Ref<GroupEntity> root = new GroupEntity();
	WorldRenderView view = perspectiveView(renderer);
	renderer->build(view, root, 1);
	m_journal.clear();
	renderer->render(WorldRenderer::WrfDepthMap, 1);
	// The number after "clear" is the flag mask: 1 colour, 2 depth, 3 both. A depth target sharing
	// the view's depth-stencil is cleared with 1, as the view's depth was cleared just before;
	// this one has its own, hence 3.
	EXPECT_EQ((Journal{ "clear 2 0.000000 1.000000 0", "begin 64x64", "clear 3 100.000000 1.000000 0", "end 64x64" }), m_journal);
	EXPECT_EQ(std::vector<bool>{ false }, m_view->keeps);
	renderer->destroy();
}

TEST_F(WorldRendererTest, RenderDrawsOnlyWhatTheSlotWasBuiltWith)
{
	storeProjection(WorldRenderSettings::SqMedium);
	Ref<WorldRenderer> renderer = create();
	ASSERT_TRUE(renderer->getSettings().m_shadowsEnabled);

	// A slot never built draws the depth clear only, whatever the flags.
	renderer->render(0xFFu, 2);
	EXPECT_EQ(Journal{ "clear 2 0.000000 1.000000 0" }, m_journal);

	// A directional light is seen only after the first visual build: no shadows then, shadows after.
	Ref<GroupEntity> root = new GroupEntity();
	// The light is the sole entity, so the shadow map pass below clears its target but draws
	// nothing into it.
	root->addEntity(new DirectionalLightEntity(Transform::identity(), Vector4(1, 1, 1, 0), Vector4(0.5f, 0.5f, 0.5f, 0), Vector4::zero()));
	WorldRenderView view = perspectiveView(renderer);
	view.setView(Matrix44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1));

	std::vector<Journal> frames;
	for (int frame = 0; frame < 2; ++frame)
	{
		renderer->build(view, root, frame);
		// Cleared between build and render, so that each stored frame holds the calls of render()
		// alone.
		m_journal.clear();
		renderer->render(WorldRenderer::WrfDepthMap | WorldRenderer::WrfShadowMap, frame);
		frames.push_back(m_journal);
	}
	EXPECT_EQ((Journal{ "clear 2 0.000000 1.000000 0", "begin 64x64", "clear 1 100.000000 1.000000 0", "end 64x64" }), frames[0]);
	// The same depth pass, then the 512 shadow map (half of 1024) and the mask at half the view's
	// side. The mask is cleared to 1, which means lit, before the projection step draws over it.
	const Journal shadowed = { "clear 2 0.000000 1.000000 0", "begin 64x64", "clear 1 100.000000 1.000000 0", "end 64x64",
		"begin 512x512", "clear 3 100.000000 1.000000 0", "end 512x512",
		"begin 32x32", "clear 1 1.000000 1.000000 0", "draw into 32x32", "end 32x32" };
	Journal drawn;
	for (const std::string& line : frames[1])
	{
		// Skips the shader parameter lines, which start with "float", so that the comparison
		// covers just clears, targets and draws.
		if (line.rfind("float", 0) != 0)
			drawn.push_back(line);
	}
	EXPECT_EQ(shadowed, drawn);

	// The eye is the inverse view's translation; the mask and depth map reach the view.
	korvane::test::expectNear(Vector4(0, 0, -5, 1), view.getEyePosition());
	EXPECT_EQ(renderer->getShadowMaskTargetSet()->getColorTexture(0).ptr(), view.getShadowMask());
	EXPECT_EQ(renderer->getDepthTargetSet()->getColorTexture(0).ptr(), view.getDepthMap());
	EXPECT_FLOAT_EQ(1.0f / 512.0f, m_program->getVector(L"ShadowMapSizeAndBias").x);

	// Flags 0 only clear the current target's depth.
	m_journal.clear();
	// Slot 1 was built with shadows, so this shows that the flags alone hold its passes back.
	renderer->render(0, 1);
	EXPECT_EQ(Journal{ "clear 2 0.000000 1.000000 0" }, m_journal);
	renderer->destroy();
}

TEST_F(WorldRendererTest, SingularViewPutsTheEyeAtTheOrigin)
{
	m_settings.m_shadowsEnabled = false;
	Ref<WorldRenderer> renderer = create();
	WorldRenderView view = perspectiveView(renderer);
	// The upper 3 × 3 part is zero, so the matrix has no inverse to take the eye from, although
	// its translation is (3, 4, 5).
	view.setView(Matrix44(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 5, 1));
	// A value that is neither the origin nor the translation, so the check below proves that
	// build() overwrote the eye.
	view.setEyePosition(Vector4(7, 7, 7, 1));
	Ref<GroupEntity> root = new GroupEntity();
	renderer->build(view, root, 0);
	EXPECT_EQ(Vector4(0, 0, 0, 1), view.getEyePosition());
	renderer->destroy();
}

}

}
