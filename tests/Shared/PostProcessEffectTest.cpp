#include <atomic>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "Render/ParameterHandle.h"
#include "Render/RenderTargetSet.h"
#include "Render/Resource/ShaderResource.h"
#include "Shared/Effect/PostProcessEffect.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessParams.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/PostProcess/PostProcessStepSimple.h"
#include "World/PostProcess/ContentDrawFixture.h"
#include "World/PostProcess/ScreenPrograms.h"

namespace game::test
{
namespace
{

using namespace korvane;
using korvane::world::test::ContentDrawFixture;

/* A horizontal box blur of nine texels of a 64-wide frame, mixed in by the chain's "FxBlur":
 * 0 leaves the frame as it is, 1 is the full blur.
 */
const char* BlurPixelShader = R"(
sampler2D Frame : register(s0);
float4 FxBlur : register(c0);
float4 main(float4 uv : TEXCOORD0) : COLOR0
{
	float4 sum = float4(0.0f, 0.0f, 0.0f, 0.0f);
	[unroll] for (int i = -4; i <= 4; ++i)
		sum += tex2D(Frame, uv.xy + float2(float(i) / 64.0f, 0.0f));
	return lerp(tex2D(Frame, uv.xy), sum / 9.0f, FxBlur.x);
}
)";

constexpr int32_t c_size = 64;

//! The red bytes of one row of a 64 × 64 target.
std::vector<int> row(const std::vector<uint8_t>& pixels, int32_t y)
{
	std::vector<int> reds;
	for (int32_t x = 0; x < c_size; ++x)
		reds.push_back(world::test::pixel(pixels, c_size, x, y)[2]);
	return reds;
}

int32_t countBetween(const std::vector<int>& values, int low, int high)
{
	int32_t count = 0;
	for (int value : values)
		count += (value > low && value < high) ? 1 : 0;
	return count;
}

}

TEST(PostProcessEffectTest, FadesTheBlurOverOneSecondOnTheMainThread)
{
	PostProcessEffect effect;
	EXPECT_NE(0, effect.getParameter());
	EXPECT_EQ(render::getParameterHandle(L"FxBlur"), effect.getParameter());
	EXPECT_FALSE(effect.isEnabled());
	effect.update(1.0f);
	EXPECT_EQ(0.0f, effect.getValue());

	effect.setEnabled(true);
	effect.update(0.25f);
	EXPECT_FLOAT_EQ(0.25f, effect.getValue());
	// Applying reads the value; it never moves the fade, with a chain or without.
	effect.apply(nullptr);
	effect.apply(nullptr);
	EXPECT_FLOAT_EQ(0.25f, effect.getValue());
	// Enabling again changes nothing.
	effect.setEnabled(true);
	effect.update(0.25f);
	EXPECT_FLOAT_EQ(0.5f, effect.getValue());

	// Off half way: the fade jumps to its previous target and falls from 1 over a full second.
	effect.setEnabled(false);
	effect.update(0.0f);
	EXPECT_EQ(1.0f, effect.getValue());
	effect.update(0.5f);
	EXPECT_FLOAT_EQ(0.5f, effect.getValue());
	effect.update(0.6f);
	EXPECT_EQ(0.0f, effect.getValue());
	effect.update(1.0f);
	EXPECT_EQ(0.0f, effect.getValue());
}

TEST(PostProcessEffectTest, AReaderOnAnotherThreadSeesOnlyPublishedValuesOfTheFade)
{
	PostProcessEffect effect;
	effect.setEnabled(true);
	std::atomic<bool> done{ false };
	std::vector<float> seen;
	std::thread reader([&] {
		while (!done.load())
		{
			effect.apply(nullptr);
			seen.push_back(effect.getValue());
		}
		seen.push_back(effect.getValue());
	});
	for (int32_t i = 0; i < 120; ++i)
		effect.update(1.0f / 60.0f);
	done.store(true);
	reader.join();

	// Rising only, within [0, 1], and at 1 once the main thread is done.
	ASSERT_FALSE(seen.empty());
	for (size_t i = 0; i < seen.size(); ++i)
	{
		EXPECT_GE(seen[i], 0.0f);
		EXPECT_LE(seen[i], 1.0f);
		if (i > 0)
		{
			EXPECT_GE(seen[i], seen[i - 1]);
		}
	}
	EXPECT_EQ(1.0f, seen.back());
}

class PostProcessEffectDrawTest : public ContentDrawFixture
{
protected:
	void SetUp() override
	{
		ContentDrawFixture::SetUp();
		using Entry = render::ProgramResourceDx9::UniformEntry;
		Ref<render::ProgramResourceDx9> program = world::test::screenProgram(BlurPixelShader, 0xB1A5, { L"Frame" }, { { L"FxBlur", Entry{ 0, 1, 0, 4 } } });
		Ref<render::ShaderResource> resource = new render::ShaderResource();
		render::ShaderResource::Technique technique;
		technique.name = L"Default";
		technique.combinations.push_back({ 0, program });
		resource->techniques().push_back(technique);

		Ref<world::PostProcessStepSimple> blur = new world::PostProcessStepSimple();
		blur->m_shader = resource::ResourceRef<render::Shader>(m_content.add(resource, nullptr));
		blur->m_sources = { { L"Frame", -1, 0 } };
		RefArray<world::PostProcessStep> steps;
		steps.push_back(blur);
		Ref<world::PostProcessSettings> settings = new world::PostProcessSettings({}, steps, false);
		m_chain = new world::PostProcess();
		ASSERT_TRUE(m_chain->create(settings, m_resourceManager, m_renderSystem, c_size, c_size));

		// The view: black on the left half, white on the right, one sharp edge between.
		m_frame = createTargetSet(c_size, c_size, render::TfR8G8B8A8);
		m_output = createTargetSet(c_size, c_size, render::TfR8G8B8A8);
		ASSERT_TRUE(m_frame && m_output);
		ASSERT_TRUE(m_view->begin());
		ASSERT_TRUE(m_view->begin(m_frame, 0, false));
		const render::Color4f black{ 0.0f, 0.0f, 0.0f, 1.0f };
		const render::Color4f white{ 1.0f, 1.0f, 1.0f, 1.0f };
		render::Viewport viewport;
		viewport.width = c_size / 2;
		viewport.height = c_size;
		m_view->setViewport(viewport);
		m_view->clear(render::ClearColor, &black, 1.0f, 0);
		viewport.left = c_size / 2;
		m_view->setViewport(viewport);
		m_view->clear(render::ClearColor, &white, 1.0f, 0);
		m_view->end();
		m_view->end();
		m_view->present();
	}

	void TearDown() override
	{
		if (m_chain)
			m_chain->destroy();
		m_chain = nullptr;
		ContentDrawFixture::TearDown();
	}

	//! What the render thread does for one frame: the effect sets the parameter, the chain draws the view.
	std::vector<int> drawRow(const PostProcessEffect& effect)
	{
		effect.apply(m_chain);
		EXPECT_TRUE(m_view->begin());
		EXPECT_TRUE(m_view->begin(m_output, 0, false));
		world::PostProcessParams params;
		params.deltaTime = 1.0f / 60.0f;
		m_chain->render(m_view, m_frame, nullptr, nullptr, nullptr, params);
		m_view->end();
		m_view->end();
		m_view->present();
		return row(readTarget(m_output), c_size / 2);
	}

	Ref<world::PostProcess> m_chain;
	Ref<render::RenderTargetSet> m_frame;
	Ref<render::RenderTargetSet> m_output;
};

TEST_F(PostProcessEffectDrawTest, ThePauseMenuBlurTurnsTheEdgeIntoARamp)
{
	PostProcessEffect effect;
	effect.update(1.0f / 60.0f);
	const std::vector<int> sharp = drawRow(effect);
	EXPECT_EQ(0, countBetween(sharp, 8, 247));
	EXPECT_LE(sharp.front(), 8);
	EXPECT_GE(sharp.back(), 247);

	// A menu opens: after a second of updates the blur is full and the edge is a ramp several texels wide.
	effect.setEnabled(true);
	// One step more than a second: sixty steps of 1/60 may leave a rounding residue of the fade.
	for (int32_t i = 0; i < 61; ++i)
		effect.update(1.0f / 60.0f);
	ASSERT_EQ(1.0f, effect.getValue());
	const std::vector<int> blurred = drawRow(effect);
	EXPECT_GE(countBetween(blurred, 8, 247), 6);
	for (size_t x = 1; x < blurred.size(); ++x)
		EXPECT_GE(blurred[x], blurred[x - 1]) << "x " << x;
	EXPECT_LE(blurred.front(), 8);
	EXPECT_GE(blurred.back(), 247);

	// The menu closes: half a second later the blur is half, so the dark side of the ramp is half as bright.
	effect.setEnabled(false);
	for (int32_t i = 0; i < 30; ++i)
		effect.update(1.0f / 60.0f);
	EXPECT_NEAR(0.5f, effect.getValue(), 1e-4f);
	const std::vector<int> half = drawRow(effect);
	for (int32_t x = 24; x < c_size / 2; ++x)
		EXPECT_NEAR(blurred[size_t(x)] / 2.0, half[size_t(x)], 2.0) << "x " << x;
	EXPECT_GT(countBetween(half, 8, 247), 0);

	// Drawing again without an update draws the same: the render path does not move the fade.
	EXPECT_EQ(half, drawRow(effect));
}

}
