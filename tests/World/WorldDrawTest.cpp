/*
 * Takes two coloured quads all the way from entities to pixels and reads the target back. The
 * world context renders the root group with a view, QuadRenderer turns each quad entity into a
 * queued render block, and the render context then plays the queue into a 64 by 64 target. Both
 * quads share one shader and one vertex buffer, so only the parameters stored with each block tell
 * them apart. Blocks are queued first, drawn inside an open target pass, and the context is
 * flushed last.
 */
#include <gtest/gtest.h>
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/Dx9/RenderFixture.h"
#include "Render/Resource/Shader.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/GroupEntityRenderer.h"
#include "World/Entity/SpatialEntity.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"
#include "World/WorldTestSupport.h"

namespace korvane::world
{

// A coloured quad placed by its transform.
class TestQuadEntity : public SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	TestQuadEntity(const Transform& transform, const Vector4& color) : m_transform(transform), m_color(color) {}

	void update(const EntityUpdate*) override {}

	bool getTransform(Transform& outTransform) const override
	{
		outTransform = m_transform;
		return true;
	}

	// The box encloses the shared vertices: x from -1 to 0, y from -1 to 1, and their z of 0.5
	// lies between 0 and 1. It is in the quad's own space, before the transform.
	Aabb getBoundingBox() const override { return Aabb(Vector4(-1, -1, 0, 1), Vector4(0, 1, 1, 1)); }

	const Vector4& getColor() const { return m_color; }

private:
	Transform m_transform;
	Vector4 m_color;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.world.TestQuadEntity", TestQuadEntity, SpatialEntity)

namespace
{

// Moves each vertex by the rows of "World" (c0 to c3, one row per register); the fixture's colour
// pixel shader fills it.
const char* WorldVertexShader = R"(
uniform float4 World[4] : register(c0);
struct InputData
{
	float3 Position : POSITION0;
	float3 Uvw : TEXCOORD0;
};
struct OutputData
{
	float4 Uvw : TEXCOORD0;
	float4 Position : POSITION0;
};
void main(InputData i, out OutputData o)
{
	o.Uvw = float4(i.Uvw, 1.0f);
	o.Position = i.Position.x * World[0] + i.Position.y * World[1] + i.Position.z * World[2] + World[3];
}
)";

// Queues one strip per quad entity with the view's object parameters and the entity's colour.
class QuadRenderer : public IEntityRenderer
{
public:
	QuadRenderer(render::Shader* shader, render::VertexBuffer* vertexBuffer) : m_shader(shader), m_vertexBuffer(vertexBuffer) {}

	const TypeInfo& getTypeInfo() const override { return IEntityRenderer::getClassTypeInfo(); }

	TypeSet getEntityTypes() const override { return { &TestQuadEntity::getClassTypeInfo() }; }

	// A failed ASSERT in here only returns from render(), it does not end the test. The block is
	// then not queued, so the count check in the test body fails as well.
	void render(WorldContext* worldContext, WorldRenderView* worldRenderView, Entity* entity) override
	{
		auto* quad = checkedCast<TestQuadEntity>(entity);
		render::RenderContext* renderContext = worldContext->getRenderContext();
		Transform transform;
		ASSERT_TRUE(quad->getTransform(transform));

		auto* block = renderContext->allocBlock<render::NonIndexedRenderBlock>();
		ASSERT_NE(nullptr, block);
		block->shader = m_shader;
		block->vertexBuffer = m_vertexBuffer;
		block->primitive = render::PtTriangleStrip;
		// Counts primitives, not vertices: a strip of 4 vertices makes 2 triangles.
		block->count = 2;
		block->programParams = renderContext->allocBlock<render::ProgramParameters>();
		ASSERT_NE(nullptr, block->programParams);
		block->programParams->beginParameters(renderContext);
		block->programParams->setTechnique(worldRenderView->getTechnique());
		// The entity keeps no earlier transform, so the current one also serves as the previous
		// world matrix.
		worldRenderView->setObjectProgramParameters(block->programParams, transform.toMatrix44(), transform.toMatrix44(), quad->getBoundingBox());
		block->programParams->setVectorParameter(render::getParameterHandle(L"Color"), quad->getColor());
		block->programParams->endParameters(renderContext);
		renderContext->draw(render::RqOpaque, block);
	}

	void flush(WorldContext*, WorldRenderView*) override {}

private:
	// Plain pointers: the test body's references must keep the shader and the buffer alive until
	// the queue is drawn.
	render::Shader* m_shader;
	render::VertexBuffer* m_vertexBuffer;
};

class WorldDrawTest : public render::test::RenderFixture
{
};

// Two quads of one left-half shape, the second moved right by its transform: the blocks the
// world context queued draw each on its own half of a real target.
TEST_F(WorldDrawTest, EntityBlocksDrawThroughARenderView)
{
	using namespace render;

	Ref<ProgramResourceDx9> resource = new ProgramResourceDx9();
	resource->vertexShader = render::test::compileShader(WorldVertexShader, "vs_3_0");
	resource->pixelShader = render::test::compileShader(render::test::ColorPixelShader, "ps_3_0");
	resource->vertexShaderHash = 101;
	resource->pixelShaderHash = 102;
	// Offsets count floats: World fills 4 rows of 4 from offset 0, so Color's 4 floats start at 16
	// and the whole block takes 20.
	resource->vertexScalars.push_back({ 0, 4, 0, 16 });
	resource->pixelScalars.push_back({ 1, 1, 16, 4 });
	resource->scalarParameterMap[L"World"] = 0;
	resource->scalarParameterMap[L"Color"] = 16;
	resource->scalarParameterDataSize = 20;
	// With depth testing and culling off, a quad cannot be lost to old depth contents or to its
	// winding.
	resource->state.setRenderState(D3DRS_ZENABLE, 0);
	resource->state.setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
	Ref<IProgram> program = m_renderSystem->createProgram(resource);
	ASSERT_TRUE(program);

	Ref<Shader> shader = new Shader();
	// The name has to match the view's technique, which QuadRenderer passes on to each block; a
	// new view starts with "Default".
	shader->addTechnique(getParameterHandle(L"Default")).combinations.push_back({ 0, program });
	shader->setTechnique(getParameterHandle(L"Default"));

	// The left half of clip space.
	Ref<VertexBuffer> vertices = m_renderSystem->createVertexBuffer(render::test::vertexLayout(), 4 * sizeof(render::test::Vertex), false);
	ASSERT_TRUE(vertices);
	auto* v = static_cast<render::test::Vertex*>(vertices->lock());
	ASSERT_NE(nullptr, v);
	v[0] = { -1.0f, 1.0f, 0.5f, 0, 0, 0 };
	v[1] = { 0.0f, 1.0f, 0.5f, 0, 0, 0 };
	v[2] = { -1.0f, -1.0f, 0.5f, 0, 0, 0 };
	v[3] = { 0.0f, -1.0f, 0.5f, 0, 0, 0 };
	vertices->unlock();

	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	renderers->add(new world::GroupEntityRenderer());
	renderers->add(new QuadRenderer(shader, vertices));

	Ref<world::GroupEntity> root = new world::GroupEntity();
	root->addEntity(new TestQuadEntity(Transform(), Vector4(1, 0, 0, 1)));
	// Moving by 1 takes the x range from -1..0 to 0..1, the right half.
	root->addEntity(new TestQuadEntity(korvane::test::translation(1, 0, 0), Vector4(0, 1, 0, 1)));

	Ref<world::WorldContext> context = new world::WorldContext(nullptr, renderers);
	Ref<world::WorldRenderView> view = new world::WorldRenderView();
	context->render(view, root);
	context->flush(view);
	// One block for each quad; the group adds none of its own.
	ASSERT_EQ(2u, context->getRenderContext()->getQueuedCount(RqOpaque));

	Ref<RenderTargetSet> set = createTargetSet(64, 64, TfR8G8B8A8);
	ASSERT_TRUE(set);
	ASSERT_TRUE(m_view->begin());
	ASSERT_TRUE(m_view->begin(set, 0, false));
	// Neither quad is blue, so an uncovered pixel would read back as 255, 0, 0, 255 and fail the
	// colour checks.
	const Color4f blue = { 0.0f, 0.0f, 1.0f, 1.0f };
	m_view->clear(ClearColor, &blue, 1.0f, 0);
	context->getRenderContext()->render(m_view, RqOpaque | RqAlphaBlend | RqOverlay);
	m_view->end();
	m_view->end();
	m_view->present();
	context->getRenderContext()->flush();

	// Bytes B, G, R, A: red on the left half, green on the right, no blue left anywhere.
	const std::vector<uint8_t> pixels = readTarget(set);
	// Four bytes per pixel and 64 pixels per row: pixel (8, 2) starts at byte (2 * 64 + 8) * 4 =
	// 544.
	const auto pixel = [&](int x, int y) { return std::vector<uint8_t>(pixels.begin() + (y * 64 + x) * 4, pixels.begin() + (y * 64 + x) * 4 + 4); };
	// Rows near the top, the middle and the bottom; columns 30 and 34 sit close to the seam at 32
	// without touching it.
	for (int y : { 2, 32, 61 })
	{
		EXPECT_EQ((std::vector<uint8_t>{ 0, 0, 255, 255 }), pixel(8, y)) << "y " << y;
		EXPECT_EQ((std::vector<uint8_t>{ 0, 0, 255, 255 }), pixel(30, y)) << "y " << y;
		EXPECT_EQ((std::vector<uint8_t>{ 0, 255, 0, 255 }), pixel(34, y)) << "y " << y;
		EXPECT_EQ((std::vector<uint8_t>{ 0, 255, 0, 255 }), pixel(60, y)) << "y " << y;
	}

	set->destroy();
	shader->destroy();
	root->destroy();
}

}
}
