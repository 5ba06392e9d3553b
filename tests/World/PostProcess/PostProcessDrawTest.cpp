#include <array>
#include <initializer_list>
#include <cstring>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Render/Resource/ShaderResource.h"
#include "Render/RenderTargetSet.h"
#include "Resource/ResourceManager.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessDefineTarget.h"
#include "World/PostProcess/PostProcessParams.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/PostProcess/PostProcessStepLuminance.h"
#include "World/PostProcess/PostProcessStepSetTarget.h"
#include "World/PostProcess/PostProcessStepSimple.h"
#include "World/PostProcess/PostProcessStepSmProj.h"
#include "World/Shadow/ShadowProjection.h"
#include "World/WorldRenderSettings.h"
#include "World/PostProcess/ContentDrawFixture.h"
#include "World/PostProcess/PostProcessFakes.h"
#include "World/PostProcess/ScreenPrograms.h"

namespace korvane::world::test
{
namespace
{

const char* InvertPixelShader = R"(
sampler2D Frame : register(s0);
float4 main(float4 uv : TEXCOORD0) : COLOR0
{
	float4 c = tex2D(Frame, uv.xy);
	return float4(1.0f - c.rgb, 1.0f);
}
)";

/* The mean of the sixteen samples the luminance step places. Pixel centres sit at the top-left
 * corners of their texture coordinates, as in Direct3D 9, so the output pixel of a 1 × 1 target
 * reads at (0, 0) and the grid is moved by one step to cover the whole 4 × 4 source.
 */
const char* AveragePixelShader = R"(
sampler2D SourceTexture : register(s0);
float4 SampleOffsets[16] : register(c0);
float4 SampleOffsetScale : register(c16);
float4 main(float4 uv : TEXCOORD0) : COLOR0
{
	float4 sum = float4(0.0f, 0.0f, 0.0f, 0.0f);
	[unroll] for (int i = 0; i < 16; ++i)
		sum += tex2D(SourceTexture, uv.xy + (SampleOffsets[i].xy + 1.0f) * SampleOffsetScale.xy + SampleOffsetScale.zw);
	return sum / 16.0f;
}
)";

// Full-screen chains drawn on the device, with shaders stored as compiled programs in a database.
class PostProcessDrawTest : public ContentDrawFixture
{
protected:
	//! A shader asset of one full-screen program.
	Guid storeShader(const char* pixelShader, uint32_t hash, const std::vector<std::wstring>& textures, const ScalarEntries& scalars)
	{
		Ref<render::ProgramResourceDx9> program = screenProgram(pixelShader, hash, textures, scalars);
		Ref<render::ShaderResource> resource = new render::ShaderResource();
		render::ShaderResource::Technique technique;
		technique.name = L"Default";
		technique.combinations.push_back({ 0, program });
		resource->techniques().push_back(technique);
		return m_content.add(resource, nullptr);
	}

	Ref<PostProcess> create(const RefArray<PostProcessStep>& steps, const RefArray<PostProcessDefine>& definitions = {})
	{
		Ref<PostProcessSettings> settings = new PostProcessSettings(definitions, steps, false);
		Ref<PostProcess> postProcess = new PostProcess();
		EXPECT_TRUE(postProcess->create(settings, m_resourceManager, m_renderSystem, 64, 64));
		return postProcess;
	}

	//! Clears rectangles of target 0 of the set, each with its own colour.
	void paint(render::RenderTargetSet* set, const std::vector<std::pair<render::Viewport, render::Color4f>>& areas)
	{
		ASSERT_TRUE(m_view->begin());
		ASSERT_TRUE(m_view->begin(set, 0, false));
		for (const auto& [viewport, colour] : areas)
		{
			m_view->setViewport(viewport);
			m_view->clear(render::ClearColor, &colour, 1.0f, 0);
		}
		m_view->end();
		m_view->end();
		m_view->present();
	}

	//! One frame: the chain runs with the input under −1 (and −2) while the output is begun.
	void run(PostProcess* postProcess, render::RenderTargetSet* output, render::RenderTargetSet* input1, render::RenderTargetSet* input2)
	{
		ASSERT_TRUE(m_view->begin());
		ASSERT_TRUE(m_view->begin(output, 0, false));
		const render::Color4f black;
		m_view->clear(render::ClearColor, &black, 1.0f, 0);
		PostProcessParams params;
		params.deltaTime = 1.0f / 60.0f;
		EXPECT_TRUE(postProcess->render(m_view, input1, input2, nullptr, nullptr, params));
		m_view->end();
		m_view->end();
		m_view->present();
	}

	static render::Viewport area(int32_t left, int32_t top, int32_t width, int32_t height)
	{
		render::Viewport viewport;
		viewport.left = left;
		viewport.top = top;
		viewport.width = width;
		viewport.height = height;
		return viewport;
	}

};

void expectPixel(const std::array<int, 4>& expected, const std::array<int, 4>& actual)
{
	for (int c = 0; c < 4; ++c)
		EXPECT_NEAR(expected[c], actual[c], 1) << "channel " << c;
}

//! Every pixel of a 64 × 64 target where the rows cross the columns has the expected bytes.
void expectPixels(const std::vector<uint8_t>& pixels, std::initializer_list<int32_t> rows, std::initializer_list<int32_t> columns,
	const std::array<int, 4>& expected)
{
	for (int32_t y : rows)
	{
		for (int32_t x : columns)
		{
			SCOPED_TRACE(testing::Message() << "x " << x << ", y " << y);
			expectPixel(expected, pixel(pixels, 64, x, y));
		}
	}
}

TEST_F(PostProcessDrawTest, SimpleStepWithAnInvertingShaderInvertsTheFrame)
{
	Ref<PostProcessStepSimple> invert = new PostProcessStepSimple();
	invert->m_shader = resource::ResourceRef<render::Shader>(storeShader(InvertPixelShader, 0x1A7E, { L"Frame" }, {}));
	invert->m_sources = { { L"Frame", -1, 0 } };
	Ref<PostProcess> postProcess = create(refArray<PostProcessStep>({ invert }));

	// Left half (1, 0.25, 0), right half (0, 0.5, 1); bytes 0.25 → 64 and 0.5 → 128.
	Ref<render::RenderTargetSet> frame = createTargetSet(64, 64, render::TfR8G8B8A8);
	Ref<render::RenderTargetSet> output = createTargetSet(64, 64, render::TfR8G8B8A8);
	ASSERT_TRUE(frame && output);
	paint(frame, { { area(0, 0, 32, 64), render::Color4f{ 1.0f, 0.25f, 0.0f, 1.0f } }, { area(32, 0, 32, 64), render::Color4f{ 0.0f, 0.5f, 1.0f, 1.0f } } });

	run(postProcess, output, frame, nullptr);
	const std::vector<uint8_t> pixels = readTarget(output);
	expectPixels(pixels, { 2, 31, 61 }, { 1, 16, 29 }, { 255, 191, 0, 255 });
	expectPixels(pixels, { 2, 31, 61 }, { 34, 48, 62 }, { 0, 127, 255, 255 });
	postProcess->destroy();
}

TEST_F(PostProcessDrawTest, LuminanceReducesAKnownImageToItsAverage)
{
	using Entry = render::ProgramResourceDx9::UniformEntry;
	Ref<PostProcessStepLuminance> luminance = new PostProcessStepLuminance();
	luminance->m_shader = resource::ResourceRef<render::Shader>(storeShader(AveragePixelShader, 0xA7E5, { L"SourceTexture" },
		{ { L"SampleOffsets", Entry{ 0, 16, 0, 64 } }, { L"SampleOffsetScale", Entry{ 16, 1, 64, 4 } } }));
	luminance->m_source = -1;
	Ref<PostProcess> postProcess = create(refArray<PostProcessStep>({ luminance }));

	// Pixel k of the 4 × 4 source has red 16·k and green 255 − 16·k (bytes), blue 128:
	// the means are red 120, green 135, blue 128.
	Ref<render::RenderTargetSet> source = createTargetSet(4, 4, render::TfR8G8B8A8);
	Ref<render::RenderTargetSet> output = createTargetSet(1, 1, render::TfR8G8B8A8);
	ASSERT_TRUE(source && output);
	std::vector<std::pair<render::Viewport, render::Color4f>> texels;
	for (int32_t k = 0; k < 16; ++k)
		texels.push_back({ area(k % 4, k / 4, 1, 1), render::Color4f{ float(16 * k) / 255.0f, float(255 - 16 * k) / 255.0f, 128.0f / 255.0f, 1.0f } });
	paint(source, texels);
	const std::vector<uint8_t> painted = readTarget(source);
	expectPixel({ 128, 255 - 16 * 6, 16 * 6, 255 }, pixel(painted, 4, 2, 1));

	run(postProcess, output, source, nullptr);
	expectPixel({ 128, 135, 120, 255 }, pixel(readTarget(output), 1, 0, 0));
	postProcess->destroy();
}

TEST_F(PostProcessDrawTest, RefusedTargetFormatFailsTheChainWithTheTargetsSize)
{
	Ref<PostProcessDefineTarget> define = new PostProcessDefineTarget();
	define->m_id = 1;
	define->m_screenDenom = 2;
	define->m_format = render::TfR8G8B8A8;
	Ref<PostProcessSettings> settings = new PostProcessSettings(refArray<PostProcessDefine>({ define }), {}, false);

	d3d9::setRenderTargetFormatRefused(D3DFMT_A8R8G8B8, true);
	korvane::test::LogCapture errors;
	Ref<PostProcess> refused = new PostProcess();
	EXPECT_FALSE(refused->create(settings, m_resourceManager, m_renderSystem, 64, 64));
	const std::vector<std::wstring> lines = errors.lines();
	ASSERT_LE(2u, lines.size());
	EXPECT_EQ(L"Unable to create render target (32*32, msaa 0)", lines[lines.size() - 2]);
	EXPECT_EQ(L"Unable to create post processing definition 0", lines.back());
	refused->destroy();

	// The format is taken again once the device stops refusing it.
	d3d9::setRenderTargetFormatRefused(D3DFMT_A8R8G8B8, false);
	Ref<PostProcess> accepted = new PostProcess();
	EXPECT_TRUE(accepted->create(settings, m_resourceManager, m_renderSystem, 64, 64));
	ASSERT_TRUE(accepted->getTargetRef(1));
	EXPECT_EQ(32, accepted->getTargetRef(1)->getWidth());
	accepted->destroy();
}

TEST_F(PostProcessDrawTest, ShadowMaskIsDarkWhereTheShadowMapHoldsANearerOccluder)
{
	Ref<PostProcessStepSmProj> projection = new PostProcessStepSmProj();
	projection->m_shader = resource::ResourceRef<render::Shader>(storeShader(MaskPixelShader, 0x5AD0, { L"ShadowMap", L"Depth" }, maskScalars()));
	Ref<PostProcess> postProcess = create(refArray<PostProcessStep>({ projection }));

	/* A camera at the origin looking along +z (90 degrees, near 1, far 100) at a wall 10 away, lit
	 * from behind along +z, covered up to 20. The uniform projection then takes the world x axis
	 * for its basis: X = (0, −1, 0), Y = (−1, 0, 0), a 40 × 40 map and depths (z + 89.5) / 109.5.
	 * The wall point of pixel (u, v) is (20u − 10, 10 − 20v, 10): it reads the shadow map at
	 * (0.25 + 0.5v, 0.25 + 0.5u) with its own depth 0.9087. An occluder over the map's part
	 * x 0.25 to 0.5, y 0.5 to 0.75 therefore darkens the screen's top-right quarter only.
	 */
	WorldRenderSettings settings;
	settings.m_viewFarZ = 100.0f;
	settings.m_shadowFarZ = 20.0f;
	Frustum view;
	view.buildPerspective(3.14159265f / 2.0f, 1.0f, 1.0f, 100.0f);
	Matrix44 lightView, lightProjection;
	Frustum cull = view;
	ASSERT_TRUE(calculateUniformProjection(settings, Matrix44::identity(), Vector4(0.0f, 0.0f, -1.0f, 0.0f), view, Aabb(), lightView, lightProjection, cull));

	// Depths 1 and 0.5 are exact enough in eight bits for the comparison with 0.909.
	Ref<render::RenderTargetSet> shadowMap = createTargetSet(64, 64, render::TfR8G8B8A8);
	Ref<render::RenderTargetSet> depth = createTargetSet(64, 64, render::TfR16F);
	Ref<render::RenderTargetSet> mask = createTargetSet(64, 64, render::TfR8G8B8A8);
	ASSERT_TRUE(shadowMap && depth && mask);
	paint(shadowMap, { { area(0, 0, 64, 64), render::Color4f{ 1.0f, 1.0f, 1.0f, 1.0f } }, { area(16, 32, 16, 16), render::Color4f{ 0.5f, 0.5f, 0.5f, 0.5f } } });
	paint(depth, { { area(0, 0, 64, 64), render::Color4f{ 10.0f, 10.0f, 10.0f, 10.0f } } });

	ASSERT_TRUE(m_view->begin());
	ASSERT_TRUE(m_view->begin(mask, 0, false));
	PostProcessParams params;
	params.viewFrustum = view;
	params.projection = lightView * lightProjection;
	params.shadowFarZ = 20.0f;
	params.shadowMapBias = 0.001f;
	EXPECT_TRUE(postProcess->render(m_view, shadowMap, depth, nullptr, nullptr, params));
	m_view->end();
	m_view->end();
	m_view->present();

	const std::vector<uint8_t> pixels = readTarget(mask);
	expectPixels(pixels, { 3, 16, 28 }, { 36, 48, 60 }, { 0, 0, 0, 255 });
	expectPixels(pixels, { 3, 16, 28 }, { 3, 16, 28 }, { 255, 255, 255, 255 });
	expectPixels(pixels, { 36, 48, 60 }, { 3, 16, 28, 36, 48, 60 }, { 255, 255, 255, 255 });

	// Without the depth input the step leaves the mask as it was.
	paint(mask, { { area(0, 0, 64, 64), render::Color4f{ 0.0f, 0.0f, 1.0f, 1.0f } } });
	ASSERT_TRUE(m_view->begin());
	ASSERT_TRUE(m_view->begin(mask, 0, false));
	EXPECT_TRUE(postProcess->render(m_view, shadowMap, nullptr, nullptr, nullptr, params));
	m_view->end();
	m_view->end();
	m_view->present();
	expectPixel({ 255, 0, 0, 255 }, pixel(readTarget(mask), 64, 40, 10));
	postProcess->destroy();
}

}

}
