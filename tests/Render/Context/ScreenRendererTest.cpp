/*
 * Checks the quad a ScreenRenderer draws in two ways. Recording fakes let the vertex bytes and the
 * order of view calls be compared exactly, and a drawing test on a Direct3D 9 device reads the
 * pixels back to see which way the texture coordinates run. In both, a shader gets one technique,
 * which is selected before the renderer draws with it. The fake tests need no device, while the
 * drawing test takes its render system and view from RenderFixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "Common/RenderFakes.h"
#include "Common/ScreenShaders.h"
#include "Core/Ref.h"
#include "Render/Resource/Shader.h"
#include "Render/ScreenRenderer.h"
#include "../Dx9/RenderFixture.h"
#include "ContextFakes.h"

namespace korvane::render::test
{
namespace
{

using korvane::test::NullRenderSystem;

TEST(ScreenRendererTest, QuadCoversTheTargetWithTopLeftTextureOrigin)
{
	Ref<NullRenderSystem> system = new NullRenderSystem();
	Ref<ScreenRenderer> renderer = new ScreenRenderer();
	ASSERT_TRUE(renderer->create(system));
	ASSERT_EQ(system->layouts.size(), 1u);
	EXPECT_EQ(system->layouts[0], (VertexElements{ VertexElement(DuPosition, DtFloat2, 0, 0), VertexElement(DuCustom, DtFloat2, 8, 0) }));
	ASSERT_EQ(system->vertexBuffers.size(), 1u);
	korvane::test::FakeVertexBuffer* buffer = system->vertexBuffers[0];
	// Six vertices of 16 bytes each: two position floats at offset 0 and two texture floats at
	// offset 8, as the layout above says. Stopping here on another size also keeps the memcpy
	// below within the data.
	ASSERT_EQ(buffer->getBufferSize(), 96u);
	EXPECT_FALSE(buffer->dynamic);
	EXPECT_EQ(buffer->unlocks, 1);

	// x, y, u, v of the six vertices, two triangles.
	const float expected[6][4] = { { -1, 1, 0, 0 }, { 1, 1, 1, 0 }, { 1, -1, 1, 1 }, { -1, 1, 0, 0 }, { 1, -1, 1, 1 }, { -1, -1, 0, 1 } };
	float written[6][4];
	std::memcpy(written, buffer->data.data(), sizeof(written));
	EXPECT_EQ(std::memcmp(written, expected, sizeof(written)), 0);

	Ref<Shader> shader = new Shader();
	Ref<RecordingProgram> program = new RecordingProgram("p");
	const int32_t technique = getParameterHandle(L"ScreenRendererTest.Default");
	// The same handle registers and selects the technique, which is how draw arrives at this
	// program.
	shader->addTechnique(technique).combinations.push_back({ 0, Ref<IProgram>(program) });
	shader->setTechnique(technique);
	RecordingView view;
	renderer->draw(&view, shader);
	EXPECT_EQ(view.calls, (std::vector<std::string>{ "vertices", "program", "draw" }));
	EXPECT_EQ(view.vertexBuffers[0], buffer);
	ASSERT_EQ(view.draws.size(), 1u);
	const Primitives& p = view.draws[0];
	// The count is in triangles, not vertices: 2 stands for the six vertices. The index range
	// stays 0 because the draw is not indexed.
	EXPECT_TRUE(p.type == PtTriangles && !p.indexed && p.offset == 0 && p.count == 2 && p.minIndex == 0 && p.maxIndex == 0);
	renderer->destroy();
}

TEST(ScreenRendererTest, CreateFailsWithoutABufferAndDestroyThenDoesNothing)
{
	Ref<NullRenderSystem> system = new NullRenderSystem();
	// Refusing the buffer leaves the renderer half created, and destroy and draw must both cope
	// with that.
	system->refuseBuffers = true;
	Ref<ScreenRenderer> renderer = new ScreenRenderer();
	EXPECT_FALSE(renderer->create(system));
	renderer->destroy();
	RecordingView view;
	Ref<Shader> shader = new Shader();
	// No program: the view gets the (empty) vertex buffer and nothing is drawn.
	renderer->draw(&view, shader);
	EXPECT_EQ(view.calls, (std::vector<std::string>{ "vertices" }));
	EXPECT_EQ(view.vertexBuffers[0], nullptr);
}

// On the device: a pixel shader that writes the texture coordinate as red and green.
const char* UvPixelShader = R"(
float4 main(float4 uv : TEXCOORD0) : COLOR0
{
	return float4(uv.x, uv.y, 0.0f, 1.0f);
}
)";

class ScreenRendererDrawTest : public RenderFixture
{
};

TEST_F(ScreenRendererDrawTest, TextureCoordinatesGrowRightAndDown)
{
	Ref<ProgramResourceDx9> resource = new ProgramResourceDx9();
	resource->vertexShader = compileShader(korvane::test::ScreenVertexShader, "vs_3_0");
	resource->pixelShader = compileShader(UvPixelShader, "ps_3_0");
	resource->vertexShaderHash = 11;
	resource->pixelShaderHash = 12;
	// With depth test and culling off, neither old depth values nor the winding of the triangles
	// can reject a pixel.
	resource->state.setRenderState(D3DRS_ZENABLE, 0);
	resource->state.setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
	Ref<IProgram> program = m_renderSystem->createProgram(resource);
	ASSERT_TRUE(program);
	Ref<Shader> shader = new Shader();
	const int32_t technique = getParameterHandle(L"ScreenRendererTest.Default");
	shader->addTechnique(technique).combinations.push_back({ 0, program });
	shader->setTechnique(technique);

	Ref<ScreenRenderer> renderer = new ScreenRenderer();
	ASSERT_TRUE(renderer->create(m_renderSystem));
	Ref<RenderTargetSet> set = createTargetSet(64, 64, TfR8G8B8A8);
	ASSERT_TRUE(set);
	// The outer begin opens the frame and the inner one the target set, so two ends are due before
	// present.
	ASSERT_TRUE(m_view->begin());
	ASSERT_TRUE(m_view->begin(set, 0, false));
	// Alpha is cleared to 0 while the shader writes 1, so a pixel the quad misses shows up in the
	// alpha check below.
	const Color4f black{ 0.0f, 0.0f, 0.0f, 0.0f };
	m_view->clear(ClearColor, &black, 1.0f, 0);
	renderer->draw(m_view, shader);
	m_view->end();
	m_view->end();
	m_view->present();
	const std::vector<uint8_t> pixels = readTarget(set);
	renderer->destroy();

	// Bytes B, G, R, A; red is u, green is v. Every pixel is covered, u grows to the right and v downwards.
	auto at = [&](int x, int y, int channel) { return int(pixels[(size_t(y) * 64 + size_t(x)) * 4 + size_t(channel)]); };
	// Pixel centres lie up to half a texel from the corner: 0.5 / 64 gives about 2 of 255 and 63.5
	// / 64 about 253, so the limits 6 and 249 leave room for rounding.
	EXPECT_LE(at(0, 0, 2), 6);
	EXPECT_LE(at(0, 0, 1), 6);
	EXPECT_GE(at(63, 0, 2), 249);
	EXPECT_LE(at(63, 0, 1), 6);
	EXPECT_LE(at(0, 63, 2), 6);
	EXPECT_GE(at(0, 63, 1), 249);
	EXPECT_GE(at(63, 63, 2), 249);
	EXPECT_GE(at(63, 63, 1), 249);
	for (int i = 1; i < 64; ++i)
	{
		// One pixel is a step of about 255 / 64, roughly 4 levels, so neighbours differ even after
		// rounding.
		EXPECT_GT(at(i, 10, 2), at(i - 1, 10, 2));
		EXPECT_GT(at(10, i, 1), at(10, i - 1, 1));
		// The two triangles share the edge from top left to bottom right, so this diagonal would
		// reveal a gap between them.
		EXPECT_EQ(at(i, i, 3), 0xFF);
	}
}

}
}
