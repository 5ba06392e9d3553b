/*
 * Renders post-processing settings read from the built database and compares pixels of the result
 * with values worked out by hand. The fixture opens the database and registers the factories, then
 * create() binds settings by guid and makes a 64 by 64 chain from them. A test fills its input
 * targets with flat colours through paint(), draws the chain into another target with run(), and
 * reads that target back for pixelAt() and expectNear(). The sizes have to agree, since pixelAt()
 * assumes rows of 64 pixels.
 */
#include <array>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Math/Aabb.h"
#include "Core/Math/Frustum.h"
#include "Core/Math/Matrix44.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Render/Dx9/RenderFixture.h"
#include "Render/Dx9/Win32/ProgramCompilerWin32.h"
#include "Render/ParameterHandle.h"
#include "Render/RenderTargetSet.h"
#include "Render/Resource/ShaderFactory.h"
#include "Resource/ResourceManager.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "BuiltContent.h"
#include "Tools/ContentBuilder/ContentGuids.h"
#include "Tools/ContentBuilder/SceneContent.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessFactory.h"
#include "World/PostProcess/PostProcessParams.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/Shadow/ShadowProjection.h"
#include "World/WorldRenderSettings.h"

using namespace korvane;
using namespace game::content;

namespace
{

// The content's post-processing chains run on a real (offscreen) device, their results read back.
class ContentDrawTest : public render::test::RenderFixture
{
protected:
	void SetUp() override
	{
		RenderFixture::SetUp();
		forceLinkType(render::ProgramCompilerWin32::getClassTypeInfo());
		ASSERT_TRUE(game::content::BuiltContent::open(database));
		resourceManager->addFactory(new render::ShaderFactory(database, m_renderSystem));
		resourceManager->addFactory(new world::PostProcessFactory(database));
	}

	void TearDown() override
	{
		// The factories were given the database and the render system, so they go before the
		// database closes and the base fixture tears down.
		resourceManager->removeAllFactories();
		resourceManager = nullptr;
		database->close();
		RenderFixture::TearDown();
	}

	// Returns a non-null object even when binding or creation failed. The checks are EXPECT
	// because gtest's ASSERT macros need a function returning void.
	Ref<world::PostProcess> create(const Guid& settingsGuid)
	{
		resource::ResourceRef<world::PostProcessSettings> settings(settingsGuid);
		EXPECT_TRUE(resourceManager->bind(settings) && settings.validate());
		Ref<world::PostProcess> postProcess = new world::PostProcess();
		// The get() test comes first so that settings that failed to bind are not passed on to
		// create().
		EXPECT_TRUE(settings.get() && postProcess->create(settings.get(), resourceManager, m_renderSystem, 64, 64));
		return postProcess;
	}

	// Fills the whole target, or just the given area. The outer begin opens the frame and the
	// inner one selects the target, so two end calls are needed.
	void paint(render::RenderTargetSet* set, const render::Color4f& colour, const render::Viewport* area = nullptr)
	{
		ASSERT_TRUE(m_view->begin());
		ASSERT_TRUE(m_view->begin(set, 0, false));
		// The clear is confined to the viewport, which lets a second paint add a rectangle and
		// keep the earlier colour around it.
		if (area)
			m_view->setViewport(*area);
		m_view->clear(render::ClearColor, &colour, 1.0f, 0);
		m_view->end();
		m_view->end();
		m_view->present();
	}

	void run(world::PostProcess* postProcess, render::RenderTargetSet* output, render::RenderTargetSet* input1, render::RenderTargetSet* input2,
		const world::PostProcessParams& params)
	{
		ASSERT_TRUE(m_view->begin());
		ASSERT_TRUE(m_view->begin(output, 0, false));
		// EXPECT rather than ASSERT, so a failed render still reaches both end calls.
		EXPECT_TRUE(postProcess->render(m_view, input1, input2, nullptr, nullptr, params));
		m_view->end();
		m_view->end();
		m_view->present();
	}

	static std::array<int, 4> pixelAt(const std::vector<uint8_t>& pixels, int32_t x, int32_t y)
	{
		// Four bytes a pixel in blue, green, red, alpha order: pixel (31, 31) starts at byte (31 *
		// 64 + 31) * 4 = 8060.
		const size_t i = (size_t(y) * 64 + size_t(x)) * 4;
		return { pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3] };
	}

	Ref<db::Database> database = new db::Database();
	Ref<resource::ResourceManager> resourceManager = new resource::ResourceManager();
};

void expectNear(const std::array<int, 4>& expected, const std::array<int, 4>& actual, int tolerance = 2)
{
	// Alpha is not compared, so the fourth expected value has no effect.
	for (int c = 0; c < 3; ++c)
		EXPECT_NEAR(expected[c], actual[c], tolerance) << "channel " << c;
}

TEST_F(ContentDrawTest, BlurStepPassesTheFrameAndDimsItAsFxBlurRises)
{
	// Captures from before the chain is created, so that errors logged while loading also fail the
	// test at the end.
	test::LogCapture errors;
	Ref<world::PostProcess> postProcess = create(SceneContent::postProcessGuid());
	Ref<render::RenderTargetSet> frame = createTargetSet(64, 64, render::TfR8G8B8A8);
	Ref<render::RenderTargetSet> output = createTargetSet(64, 64, render::TfR8G8B8A8);
	ASSERT_TRUE(frame && output);
	// Bytes: blue 0.25 → 64, green 0.5 → 128, red 1 → 255.
	paint(frame, render::Color4f{ 1.0f, 0.5f, 0.25f, 1.0f });

	const int32_t fxBlur = render::getParameterHandle(L"FxBlur");
	world::PostProcessParams params;
	postProcess->setParameter(fxBlur, 0.0f);
	run(postProcess, output, frame, nullptr, params);
	std::vector<uint8_t> pixels = readTarget(output);
	for (int32_t xy : { 1, 31, 62 })
		expectNear({ 64, 128, 255, 255 }, pixelAt(pixels, xy, xy));

	// The same chain runs again with just the parameter changed. At 1 each colour is halved: 64 to
	// 32, 128 to 64, 255 to 128.
	postProcess->setParameter(fxBlur, 1.0f);
	run(postProcess, output, frame, nullptr, params);
	pixels = readTarget(output);
	for (int32_t xy : { 1, 31, 62 })
		expectNear({ 32, 64, 128, 255 }, pixelAt(pixels, xy, xy));
	postProcess->destroy();
	for (const std::wstring& line : errors.lines())
		ADD_FAILURE() << core::wideToNative(line);
}

TEST_F(ContentDrawTest, ShadowMaskIsDarkOnlyWhereTheShadowMapHoldsANearerOccluder)
{
	/* A camera at the origin looking along +z (90 degrees, near 1, far 100) at a wall 10 away, lit
	 * from behind along +z, shadows to 20: under the uniform projection the wall point of pixel
	 * (u, v) reads the shadow map at (0.25 + 0.5v, 0.25 + 0.5u) with its own depth 0.909. An
	 * occluder at depth 0.5 over the map's x 0.25 to 0.5, y 0.5 to 0.75 darkens the screen's
	 * top-right quarter only.
	 */
	world::WorldRenderSettings settings;
	settings.m_viewFarZ = 100.0f;
	settings.m_shadowFarZ = 20.0f;
	Frustum view;
	view.buildPerspective(3.14159265f / 2.0f, 1.0f, 1.0f, 100.0f);
	Matrix44 lightView, lightProjection;
	Frustum cull = view;
	// The direction passed points back towards the light, hence -z for light travelling along +z.
	ASSERT_TRUE(world::calculateUniformProjection(settings, Matrix44::identity(), Vector4(0.0f, 0.0f, -1.0f, 0.0f), view, Aabb(), lightView, lightProjection, cull));

	Ref<render::RenderTargetSet> shadowMap = createTargetSet(64, 64, render::TfR8G8B8A8);
	Ref<render::RenderTargetSet> depth = createTargetSet(64, 64, render::TfR16F);
	Ref<render::RenderTargetSet> mask = createTargetSet(64, 64, render::TfR8G8B8A8);
	ASSERT_TRUE(shadowMap && depth && mask);
	// White is depth 1, the farthest value, so nothing occludes until the rectangle is painted.
	paint(shadowMap, render::Color4f{ 1.0f, 1.0f, 1.0f, 1.0f });
	render::Viewport occluder;
	// In texels of the 64 wide map: 16 / 64 = 0.25 and 32 / 64 = 0.5, each side 0.25 long.
	occluder.left = 16;
	occluder.top = 32;
	occluder.width = 16;
	occluder.height = 16;
	paint(shadowMap, render::Color4f{ 0.5f, 0.5f, 0.5f, 0.5f }, &occluder);
	// The depth target holds the plain distance to the wall, 10, which is why it needs a float
	// format.
	paint(depth, render::Color4f{ 10.0f, 10.0f, 10.0f, 10.0f });

	world::PostProcessParams params;
	params.viewFrustum = view;
	params.projection = lightView * lightProjection;
	params.shadowFarZ = 20.0f;
	// Tiny beside the gap between wall and occluder, 0.909 - 0.5 = 0.409, so it cannot hide the
	// shadow.
	params.shadowMapBias = 0.001f;
	for (int32_t quality = 0; quality < 4; ++quality)
	{
		SCOPED_TRACE(quality);
		Ref<world::PostProcess> postProcess = create(guids::shadowProjection(quality));
		run(postProcess, mask, shadowMap, depth, params);
		const std::vector<uint8_t> pixels = readTarget(mask);
		// Pixel (48, 16) reads the map near (0.38, 0.63), inside the occluder. The samples stop at
		// 28 and resume at 36, clear of the shadow's edge at 32, where filtering may blend light
		// and dark.
		for (int32_t y : { 3, 16, 28 })
		{
			for (int32_t x : { 36, 48, 60 })
				expectNear({ 0, 0, 0, 255 }, pixelAt(pixels, x, y));
			for (int32_t x : { 3, 16, 28 })
				expectNear({ 255, 255, 255, 255 }, pixelAt(pixels, x, y));
		}
		// The lower half reads map x above 0.5, beyond the occluder, so it is lit on both sides.
		for (int32_t y : { 36, 48, 60 })
			for (int32_t x : { 3, 28, 36, 60 })
				expectNear({ 255, 255, 255, 255 }, pixelAt(pixels, x, y));
		postProcess->destroy();
	}
}

}
