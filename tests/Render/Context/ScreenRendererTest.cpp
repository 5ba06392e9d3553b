#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "Core/Ref.h"
#include "Render/ICubeTexture.h"
#include "Render/IProgramCompiler.h"
#include "Render/IRenderSystem.h"
#include "Render/ISimpleTexture.h"
#include "Render/IVolumeTexture.h"
#include "Render/RenderTargetSet.h"
#include "Render/Resource/Shader.h"
#include "Render/Resource/SystemVertexBuffer.h"
#include "Render/ScreenRenderer.h"
#include "Common/ScreenShaders.h"
#include "../Dx9/RenderFixture.h"
#include "ContextFakes.h"

namespace korvane::render::test
{
namespace
{

//! Makes vertex buffers in system memory (or none), so a test can read what was written into them.
class BufferOnlyRenderSystem : public IRenderSystem
{
public:
	bool failBuffers = false;
	std::vector<VertexElements> layouts;
	Ref<SystemVertexBuffer> lastBuffer;

	bool create(const RenderSystemCreateDesc&) override { return true; }
	void destroy() override {}
	int32_t getDisplayModeCount() const override { return 0; }
	DisplayMode getDisplayMode(int32_t) const override { return DisplayMode(); }
	DisplayMode getCurrentDisplayMode() const override { return DisplayMode(); }
	bool handleMessages() override { return true; }
	Ref<IRenderView> createRenderView(const RenderViewEmbeddedDesc&) override { return nullptr; }
	Ref<IRenderView> createRenderView(const RenderViewDefaultDesc&) override { return nullptr; }

	Ref<VertexBuffer> createVertexBuffer(const VertexElements& vertexElements, uint32_t bufferSize, bool dynamic) override
	{
		layouts.push_back(vertexElements);
		EXPECT_FALSE(dynamic);
		if (failBuffers)
			return nullptr;
		lastBuffer = new SystemVertexBuffer(bufferSize);
		return lastBuffer;
	}

	Ref<IndexBuffer> createIndexBuffer(IndexType, uint32_t, bool) override { return nullptr; }
	Ref<ISimpleTexture> createSimpleTexture(const SimpleTextureCreateDesc&) override { return nullptr; }
	Ref<ICubeTexture> createCubeTexture(const CubeTextureCreateDesc&) override { return nullptr; }
	Ref<IVolumeTexture> createVolumeTexture(const VolumeTextureCreateDesc&) override { return nullptr; }
	Ref<RenderTargetSet> createRenderTargetSet(const RenderTargetSetCreateDesc&) override { return nullptr; }
	Ref<IProgram> createProgram(const ProgramResource*) override { return nullptr; }
	Ref<IProgramCompiler> createProgramCompiler() const override { return nullptr; }
};

TEST(ScreenRendererTest, QuadCoversTheTargetWithTopLeftTextureOrigin)
{
	Ref<BufferOnlyRenderSystem> system = new BufferOnlyRenderSystem();
	Ref<ScreenRenderer> renderer = new ScreenRenderer();
	ASSERT_TRUE(renderer->create(system));
	ASSERT_EQ(system->layouts.size(), 1u);
	EXPECT_EQ(system->layouts[0], (VertexElements{ VertexElement(DuPosition, DtFloat2, 0, 0), VertexElement(DuCustom, DtFloat2, 8, 0) }));
	ASSERT_TRUE(system->lastBuffer);
	ASSERT_EQ(system->lastBuffer->getBufferSize(), 96u);

	// x, y, u, v of the six vertices, two triangles.
	const float expected[6][4] = { { -1, 1, 0, 0 }, { 1, 1, 1, 0 }, { 1, -1, 1, 1 }, { -1, 1, 0, 0 }, { 1, -1, 1, 1 }, { -1, -1, 0, 1 } };
	float written[6][4];
	std::memcpy(written, system->lastBuffer->lock(), sizeof(written));
	EXPECT_EQ(std::memcmp(written, expected, sizeof(written)), 0);

	Ref<Shader> shader = new Shader();
	Ref<RecordingProgram> program = new RecordingProgram("p");
	const int32_t technique = getParameterHandle(L"ScreenRendererTest.Default");
	shader->addTechnique(technique).combinations.push_back({ 0, Ref<IProgram>(program) });
	shader->setTechnique(technique);
	RecordingView view;
	renderer->draw(&view, shader);
	EXPECT_EQ(view.calls, (std::vector<std::string>{ "vertices", "program", "draw" }));
	EXPECT_EQ(view.vertexBuffers[0], system->lastBuffer.ptr());
	ASSERT_EQ(view.draws.size(), 1u);
	const Primitives& p = view.draws[0];
	EXPECT_TRUE(p.type == PtTriangles && !p.indexed && p.offset == 0 && p.count == 2 && p.minIndex == 0 && p.maxIndex == 0);
	renderer->destroy();
}

TEST(ScreenRendererTest, CreateFailsWithoutABufferAndDestroyThenDoesNothing)
{
	Ref<BufferOnlyRenderSystem> system = new BufferOnlyRenderSystem();
	system->failBuffers = true;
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
	ASSERT_TRUE(m_view->begin());
	ASSERT_TRUE(m_view->begin(set, 0, false));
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
		EXPECT_GT(at(i, 10, 2), at(i - 1, 10, 2));
		EXPECT_GT(at(10, i, 1), at(10, i - 1, 1));
		EXPECT_EQ(at(i, i, 3), 0xFF);
	}
}

}
}
