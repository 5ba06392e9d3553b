#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/Resource/ShaderResource.h"
#include "Render/VertexBuffer.h"
#include "Resource/ResourceManager.h"
#include "World/Entity/DirectionalLightEntity.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/GroupEntityRenderer.h"
#include "World/Entity/LightEntityRenderer.h"
#include "World/IEntityRenderer.h"
#include "World/PostProcess/PostProcessFactory.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/PostProcess/PostProcessStepSmProj.h"
#include "World/PostProcess/ContentDrawFixture.h"
#include "World/PostProcess/PostProcessFakes.h"
#include "World/PostProcess/ScreenPrograms.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"
#include "World/WorldRenderer.h"
#include "World/WorldViewPerspective.h"
#include "World/Renderer/PerspectiveView.h"

namespace korvane::world::test
{

// A horizontal square at a height: the ground plane and the lid of the box over it.
class SquareEntity : public Entity
{
	KORVANE_RTTI_CLASS;

public:
	SquareEntity(float halfSize, float height) : halfSize(halfSize), height(height) {}

	void update(const EntityUpdate*) override {}

	float halfSize;
	float height;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.test.SquareEntity", SquareEntity, Entity)

namespace
{

// World, view and projection from the view's object parameters; the pixel stages write view
// depth ("Depth"), light depth ("Shadow") or white ("Default").
const char* SquareVertexShader = R"(
float4x4 World : register(c4);
float4x4 View : register(c8);
float4x4 Projection : register(c12);
struct InputData
{
	float3 Position : POSITION0;
};
struct OutputData
{
	float4 Depths : TEXCOORD0;
	float4 Position : POSITION0;
};
void main(InputData i, out OutputData o)
{
	float4 viewPosition = mul(View, mul(World, float4(i.Position, 1.0f)));
	float4 projected = mul(Projection, viewPosition);
	o.Depths = float4(viewPosition.z, projected.z / projected.w, 0.0f, 0.0f);
	o.Position = projected;
}
)";

const char* ViewDepthPixelShader = R"(
float4 main(float4 depths : TEXCOORD0) : COLOR0
{
	return float4(depths.x, depths.x, depths.x, depths.x);
}
)";

const char* LightDepthPixelShader = R"(
float4 main(float4 depths : TEXCOORD0) : COLOR0
{
	return float4(depths.y, depths.y, depths.y, depths.y);
}
)";

// The visual pass hands its clip position on, so that the pixel stage finds its own pixel in the mask.
const char* ClipVertexShader = R"(
float4x4 World : register(c4);
float4x4 View : register(c8);
float4x4 Projection : register(c12);
struct InputData
{
	float3 Position : POSITION0;
};
struct OutputData
{
	float4 Clip : TEXCOORD0;
	float4 Position : POSITION0;
};
void main(InputData i, out OutputData o)
{
	float4 projected = mul(Projection, mul(View, mul(World, float4(i.Position, 1.0f))));
	o.Clip = projected;
	o.Position = projected;
}
)";

// The shadow mask at the pixel being drawn.
const char* MaskedPixelShader = R"(
sampler2D ShadowMask : register(s0);
float4 main(float4 clip : TEXCOORD0) : COLOR0
{
	float2 uv = float2(clip.x / clip.w * 0.5f + 0.5f, -clip.y / clip.w * 0.5f + 0.5f);
	return tex2D(ShadowMask, uv);
}
)";

Ref<render::ProgramResourceDx9> program(const char* vertexShader, const char* pixelShader, uint32_t hash)
{
	Ref<render::ProgramResourceDx9> resource = new render::ProgramResourceDx9();
	resource->vertexShader = render::test::compileShader(vertexShader, "vs_3_0");
	resource->pixelShader = render::test::compileShader(pixelShader, "ps_3_0");
	resource->vertexShaderHash = hash * 2;
	resource->pixelShaderHash = hash;
	resource->state.setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
	return resource;
}

// Draws each square as two triangles through the pass's technique of one shader.
class SquareRenderer : public IEntityRenderer
{
public:
	SquareRenderer(render::Shader* shader, render::VertexBuffer* vertices) : m_shader(shader), m_vertices(vertices) {}

	const TypeInfo& getTypeInfo() const override { return IEntityRenderer::getClassTypeInfo(); }

	TypeSet getEntityTypes() const override { return { &SquareEntity::getClassTypeInfo() }; }

	void render(WorldContext* worldContext, WorldRenderView* worldRenderView, Entity* entity) override
	{
		auto* square = static_cast<SquareEntity*>(entity);
		render::RenderContext* context = worldContext->getRenderContext();
		const Matrix44 world(square->halfSize, 0, 0, 0, 0, 1, 0, 0, 0, 0, square->halfSize, 0, 0, square->height, 0, 1);
		auto* parameters = context->allocBlock<render::ProgramParameters>();
		ASSERT_TRUE(parameters);
		parameters->beginParameters(context);
		parameters->setTechnique(worldRenderView->getTechnique());
		worldRenderView->setObjectProgramParameters(parameters, world, world, Aabb());
		parameters->endParameters(context);
		auto* block = context->allocBlock<render::NonIndexedRenderBlock>();
		ASSERT_TRUE(block);
		// The opaque queue draws by ascending distance: the lid first, so that only the depth
		// test keeps the ground drawn after it from covering it.
		block->distance = -square->height;
		block->shader = m_shader;
		block->programParams = parameters;
		block->vertexBuffer = m_vertices;
		block->primitive = render::PtTriangles;
		block->count = 2;
		context->draw(render::RqOpaque, block);
	}

	void flush(WorldContext*, WorldRenderView*) override {}

private:
	Ref<render::Shader> m_shader;
	Ref<render::VertexBuffer> m_vertices;
};

// The shadow-mask chain is stored in the same database as the shaders.
class WorldShadowDrawTest : public ContentDrawFixture
{
protected:
	void SetUp() override
	{
		ContentDrawFixture::SetUp();
		if (!HasFatalFailure())
			m_resourceManager->addFactory(new PostProcessFactory(m_content.get()));
	}
};

/* A ground square of half size 10 at height 0 and a lid of half size 3 at height 4 over its
 * middle, lit straight from above, seen from (0, 10, −10) looking down at 45 degrees through a
 * 64 × 64 view (vertical field 1.2, so h = cot 0.6 = 1.4617). A ground point (x, 0, z) is at
 * view (x, z/√2, (z + 20)/√2), pixel (32 + 32·h·x/(z + 20), 32 − 32·h·z/(z + 20)). The lid hides
 * the ground from z = 1.67 on, so its shadow shows for z from −3 to 1.67 and |x| ≤ 3: rows 28 to
 * 40 around the middle column. Ground at x = ±7 and at z = −5 (row 48) lies beside it.
 */
TEST_F(WorldShadowDrawTest, BoxOverAPlaneDarkensTheMaskUnderTheBoxOnly)
{
	// The pass shaders.
	using Entry = render::ProgramResourceDx9::UniformEntry;
	auto withMatrices = [](Ref<render::ProgramResourceDx9> resource) {
		resource->vertexScalars.push_back(Entry{ 4, 4, 0, 16 });
		resource->vertexScalars.push_back(Entry{ 8, 4, 16, 16 });
		resource->vertexScalars.push_back(Entry{ 12, 4, 32, 16 });
		resource->scalarParameterMap[L"World"] = 0;
		resource->scalarParameterMap[L"View"] = 16;
		resource->scalarParameterMap[L"Projection"] = 32;
		resource->scalarParameterDataSize = 48;
		// All three depth states, as compiled programs set them: a float target's clear leaves
		// no depth writes and an always-passing test behind.
		resource->state.setRenderState(D3DRS_ZENABLE, 1);
		resource->state.setRenderState(D3DRS_ZWRITEENABLE, 1);
		resource->state.setRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
		return resource;
	};
	Ref<render::ShaderResource> squareShader = new render::ShaderResource();
	Ref<render::ProgramResourceDx9> masked = withMatrices(program(ClipVertexShader, MaskedPixelShader, 0x5101));
	masked->pixelSamplers.push_back({ 0, 0 });
	masked->textureParameterMap[L"ShadowMask"] = 0;
	masked->textureParameterDataSize = 1;
	masked->state.setSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
	masked->state.setSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
	masked->state.setSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
	masked->state.setSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
	masked->state.setSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
	squareShader->techniques().push_back({ L"Default", 0, { { 0, masked } } });
	squareShader->techniques().push_back({ L"Depth", 0, { { 0, withMatrices(program(SquareVertexShader, ViewDepthPixelShader, 0x5102)) } } });
	squareShader->techniques().push_back({ L"Shadow", 0, { { 0, withMatrices(program(SquareVertexShader, LightDepthPixelShader, 0x5103)) } } });
	const Guid squareGuid = m_content.add(squareShader, nullptr);
	resource::ResourceRef<render::Shader> square(squareGuid);
	ASSERT_TRUE(m_resourceManager->bind(square) && square.validate());

	Ref<render::ProgramResourceDx9> mask = screenProgram(MaskPixelShader, 0x5104, { L"ShadowMap", L"Depth" }, maskScalars());
	Ref<render::ShaderResource> maskShader = new render::ShaderResource();
	maskShader->techniques().push_back({ L"Default", 0, { { 0, mask } } });
	Ref<PostProcessStepSmProj> projectionStep = new PostProcessStepSmProj();
	projectionStep->m_shader = resource::ResourceRef<render::Shader>(m_content.add(maskShader, nullptr));
	Ref<PostProcessSettings> chain = new PostProcessSettings({}, refArray<PostProcessStep>({ projectionStep }), false);
	const Guid chainGuid(std::wstring(WorldRenderer::ShadowProjectionGuids[WorldRenderSettings::SqHigh]));
	ASSERT_TRUE(m_content.add(chain, nullptr, &chainGuid).isValid());

	// The scene.
	const float quad[6][3] = { { -1, 0, -1 }, { 1, 0, -1 }, { 1, 0, 1 }, { -1, 0, -1 }, { 1, 0, 1 }, { -1, 0, 1 } };
	Ref<render::VertexBuffer> vertices = m_renderSystem->createVertexBuffer({ render::VertexElement(render::DuPosition, render::DtFloat3, 0, 0) }, sizeof(quad), false);
	ASSERT_TRUE(vertices);
	std::memcpy(vertices->lock(), quad, sizeof(quad));
	vertices->unlock();
	Ref<WorldEntityRenderers> renderers = new WorldEntityRenderers();
	renderers->add(new GroupEntityRenderer());
	renderers->add(new LightEntityRenderer());
	renderers->add(new SquareRenderer(square.get(), vertices));
	Ref<GroupEntity> root = new GroupEntity();
	root->addEntity(new SquareEntity(10.0f, 0.0f));
	root->addEntity(new SquareEntity(3.0f, 4.0f));
	root->addEntity(new DirectionalLightEntity(Transform::identity(), Vector4(1, 1, 1, 0), Vector4(0.5f, 0.5f, 0.5f, 0), Vector4::zero()));

	for (bool shadows : { true, false })
	{
		SCOPED_TRACE(shadows);
		WorldRenderSettings settings;
		settings.m_shadowsEnabled = shadows;
		settings.m_shadowsQuality = WorldRenderSettings::SqHigh;
		settings.m_shadowsProjection = WorldRenderSettings::SpUniform;
		settings.m_shadowFarZ = 25.0f;
		settings.m_viewFarZ = 100.0f;
		settings.m_shadowMapResolution = 256;
		Ref<WorldRenderer> renderer = new WorldRenderer();
		ASSERT_TRUE(renderer->create(settings, renderers, m_resourceManager, m_renderSystem, m_view, 0, 3));
		ASSERT_EQ(shadows, renderer->getSettings().m_shadowsEnabled);

		WorldRenderView view = perspectiveView(renderer);
		// Eye (0, 10, −10), looking along (0, −1, 1)/√2; the view matrix is the inverse of that frame.
		const float s = 1.0f / std::sqrt(2.0f);
		const Matrix44 frame(1, 0, 0, 0, 0, s, s, 0, 0, -s, s, 0, 0, 10, -10, 1);
		view.setView(frame.inverse());

		// The visual pass draws into the current target: one that can be read back.
		Ref<render::RenderTargetSet> visual = createTargetSet(64, 64, render::TfR8G8B8A8, 0, true);
		ASSERT_TRUE(visual);

		// The first build only gathers the light; the second casts the shadow.
		for (int32_t frameIndex = 0; frameIndex < 2; ++frameIndex)
		{
			renderer->build(view, root, frameIndex);
			ASSERT_TRUE(m_view->begin());
			ASSERT_TRUE(m_view->begin(visual, 0, false));
			const render::Color4f black;
			m_view->clear(render::ClearColor | render::ClearDepth, &black, 1.0f, 0);
			renderer->render(WorldRenderer::WrfDepthMap | WorldRenderer::WrfShadowMap | WorldRenderer::WrfVisualOpaque, frameIndex);
			m_view->end();
			m_view->end();
			m_view->present();
		}

		if (!shadows)
		{
			EXPECT_FALSE(renderer->getShadowMaskTargetSet());
			EXPECT_EQ(nullptr, view.getShadowMask());
			renderer->destroy();
			continue;
		}

		// The view carries the mask target and the depth target to the visual pass.
		ASSERT_TRUE(renderer->getShadowMaskTargetSet());
		EXPECT_EQ(renderer->getShadowMaskTargetSet()->getColorTexture(0).ptr(), view.getShadowMask());
		EXPECT_FLOAT_EQ(0.5f / 64.0f, view.getShadowMaskSize());
		ASSERT_TRUE(renderer->getDepthTargetSet());
		EXPECT_EQ(renderer->getDepthTargetSet()->getColorTexture(0).ptr(), view.getDepthMap());

		const std::vector<uint8_t> pixels = readTarget(renderer->getShadowMaskTargetSet());
		const std::vector<uint8_t> drawn = readTarget(visual);
		struct Probe
		{
			int32_t x, y;
			bool dark;
		};
		const Probe probes[] =
		{
			{ 32, 34, true }, { 26, 33, true }, { 38, 37, true },
			{ 8, 34, false }, { 56, 34, false }, { 32, 48, false }, { 32, 20, false }
		};
		for (const Probe& probe : probes)
		{
			const int red = pixel(pixels, 64, probe.x, probe.y)[2];
			EXPECT_EQ(probe.dark, red < 128) << probe.x << ", " << probe.y << ": " << red;
			// The visual pass sampled the mask where it drew the ground.
			const int drawnRed = pixel(drawn, 64, probe.x, probe.y)[2];
			EXPECT_EQ(probe.dark, drawnRed < 128) << "drawn " << probe.x << ", " << probe.y << ": " << drawnRed;
		}
		renderer->destroy();
	}
}

}

}
