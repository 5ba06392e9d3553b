#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include "Render/Context/RenderBlock.h"
#include "Render/Resource/Shader.h"
#include "Spray/PointRenderer.h"
#include "SprayRenderFixture.h"
#include "SprayTestSupport.h"

namespace korvane::spray::test
{
namespace
{

// The camera at the origin looking down +z.
const Plane CameraPlane(Vector4(0, 0, 1, 0), SimdScalar(0.0f));

//! Particles at depth 5 in their life's middle (age fraction 0.2, fully opaque at middle age 0.2).
AlignedArray<Point> visible(uint32_t count)
{
	AlignedArray<Point> points;
	for (uint32_t i = 0; i < count; ++i)
	{
		Point point = particle(Vector4(0, 0, 5, 1));
		point.age = 0.2f;
		points.push_back(point);
	}
	return points;
}

class PointRendererTest : public SprayRenderFixture
{
protected:
	void SetUp() override
	{
		SprayRenderFixture::SetUp();
		if (HasFatalFailure())
			return;
		m_renderer = new PointRenderer(m_renderSystem);
		ASSERT_TRUE(m_renderer->getIndexBuffer());
		m_context = new render::RenderContext(1024 * 1024);
	}

	void TearDown() override
	{
		if (m_renderer)
			m_renderer->destroy();
		m_renderer = nullptr;
		m_context = nullptr;
		SprayRenderFixture::TearDown();
	}

	//! The opacity written for the particle's first vertex.
	float opacityOf(const Point& point, float middleAge)
	{
		const int32_t before = m_renderer->getVertexCount();
		m_renderer->render(m_shader, CameraPlane, pointsOf({ point }), middleAge);
		if (m_renderer->getVertexCount() == before)
			return 0.0f;
		return m_renderer->getVertices()[size_t(before) * 16 + 10];
	}

	Ref<render::Shader> m_shader = new render::Shader();
	Ref<PointRenderer> m_renderer;
	Ref<render::RenderContext> m_context;
};

TEST_F(PointRendererTest, BudgetIsSharedByTheFrameWithHeadRoomForLargeEmitters)
{
	// 5,000 in an empty frame: 3,960 considered; the ten nearest the camera are skipped yet counted.
	AlignedArray<Point> many = visible(5000);
	for (uint32_t i = 0; i < 10; ++i)
		many[i].position.z = 0.1f;
	m_renderer->render(m_shader, CameraPlane, many, 0.2f);
	ASSERT_EQ(1u, m_renderer->getBatches(0).size());
	EXPECT_EQ(3950 * 4, m_renderer->getVertexCount());
	EXPECT_EQ(3950 * 2, m_renderer->getBatches(0)[0].primitiveCount);
	EXPECT_EQ(0, m_renderer->getBatches(0)[0].firstIndex);

	// Fewer than 100 carry no head room: 50 left, 40 taken; then 50 when 3,990 are written: 10.
	m_renderer->render(m_shader, CameraPlane, visible(40), 0.2f);
	EXPECT_EQ(3990 * 4, m_renderer->getVertexCount());
	EXPECT_EQ(3950 * 6, m_renderer->getBatches(0)[1].firstIndex);
	m_renderer->render(m_shader, CameraPlane, visible(50), 0.2f);
	EXPECT_EQ(4000 * 4, m_renderer->getVertexCount());
	EXPECT_EQ(10 * 2, m_renderer->getBatches(0)[2].primitiveCount);

	// A full frame takes no more batches; one of 100 or more would be over budget and records an empty batch.
	m_renderer->render(m_shader, CameraPlane, visible(5), 0.2f);
	EXPECT_EQ(3u, m_renderer->getBatches(0).size());
	m_renderer->render(m_shader, CameraPlane, visible(200), 0.2f);
	ASSERT_EQ(4u, m_renderer->getBatches(0).size());
	EXPECT_EQ(0, m_renderer->getBatches(0)[3].primitiveCount);
	EXPECT_EQ(4000 * 4, m_renderer->getVertexCount());
}

TEST_F(PointRendererTest, OpacityRisesToMiddleAgeFallsToDeathAndFadesInNearTheCamera)
{
	const struct
	{
		float depth;
		float ageFraction;
		float middleAge;
		float opacity;
	} cases[] = {
		{ 0.75f, 0.2f, 0.2f, 0.5f },   // half the fade distance at full life opacity
		{ 5.0f, 0.1f, 0.2f, 0.5f },    // rising
		{ 5.0f, 0.6f, 0.2f, 0.5f },    // falling
		{ 5.0f, 0.0f, 0.2f, 0.0f },    // born: too faint to write
		{ 5.0f, 1.5f, 0.2f, 0.0f },    // clamped to death
		{ 1.25f, 0.2f, 0.2f, 1.0f },   // the fade ends 1 beyond the near cull
		{ 0.2f, 0.2f, 0.2f, 0.0f },    // nearer than 0.25: culled
		{ 5.0f, 0.5f, 1.0f, 0.5f },    // middle age 1: only rising
		{ 5.0f, 0.5f, 0.0f, 0.5f },    // middle age 0: only falling
		{ 5.0f, 1.0f, 1.0f, 1.0f },    // middle age 1 at death: no division by zero
	};
	for (const auto& c : cases)
	{
		Point point = particle(Vector4(0, 0, c.depth, 1));
		point.maxAge = 2.0f;
		point.age = c.ageFraction * 2.0f;
		EXPECT_NEAR(c.opacity, opacityOf(point, c.middleAge), 1e-6f) << c.depth << " " << c.ageFraction << " " << c.middleAge;
	}

	// A life span of 0 counts as over; a middle age that is not a number writes nothing.
	Point instant = particle(Vector4(0, 0, 5, 1));
	instant.maxAge = 0.0f;
	EXPECT_EQ(0.0f, opacityOf(instant, 0.2f));
	EXPECT_EQ(0.0f, opacityOf(particle(Vector4(0, 0, 5, 1)), std::numeric_limits<float>::quiet_NaN()));
	for (int32_t i = 0; i < m_renderer->getVertexCount() * 16; ++i)
		ASSERT_TRUE(std::isfinite(m_renderer->getVertices()[i])) << i;
}

TEST_F(PointRendererTest, FourVerticesPerParticleCarryItsFieldsAndTheCorners)
{
	Point point = particle(Vector4(1, 2, 3, 1), Vector4(4, 5, 6, 0), 0.75f);
	point.orientation = 0.5f;
	point.random = 0.25f;
	point.color = Vector4(0.1f, 0.2f, 0.3f, 0.4f);
	point.age = 0.5f;
	point.maxAge = 2.0f;
	m_renderer->render(m_shader, CameraPlane, pointsOf({ point }), 0.25f);
	ASSERT_EQ(4, m_renderer->getVertexCount());
	const float corners[4][2] = { { -1, 1 }, { 1, 1 }, { 1, -1 }, { -1, -1 } };
	for (int v = 0; v < 4; ++v)
	{
		const float* f = m_renderer->getVertices() + v * 16;
		// Fade (3 - 0.25) / 1 capped at 1; age fraction 0.25 at middle age 0.25: opacity 1.
		const float expected[16] = { 1, 2, 3, 0.5f, 4, 5, 6, 0.25f, corners[v][0], corners[v][1], 1.0f, 0.75f, 0.1f, 0.2f, 0.3f, 0.25f };
		for (int i = 0; i < 16; ++i)
			EXPECT_EQ(expected[i], f[i]) << "vertex " << v << " float " << i;
	}
	EXPECT_EQ(3.0f, m_renderer->getBatches(0)[0].distance);

	const render::VertexElements elements = PointRenderer::getVertexElements();
	ASSERT_EQ(4u, elements.size());
	EXPECT_EQ(render::VertexElement(render::DuPosition, render::DtFloat4, 0, 0), elements[0]);
	EXPECT_EQ(render::VertexElement(render::DuCustom, render::DtFloat4, 16, 0), elements[1]);
	EXPECT_EQ(render::VertexElement(render::DuCustom, render::DtFloat4, 32, 1), elements[2]);
	EXPECT_EQ(render::VertexElement(render::DuCustom, render::DtFloat4, 48, 2), elements[3]);
}

TEST_F(PointRendererTest, FlushQueuesOneBlockPerBatchAndUploadsOnlyWhenTheContextRenders)
{
	Ref<render::Shader> second = new render::Shader();
	AlignedArray<Point> near = visible(3);
	near[1].position.z = 2.0f;
	m_renderer->render(m_shader, CameraPlane, near, 0.2f);
	m_renderer->render(second, CameraPlane, visible(2), 0.2f);
	// A batch without a shader is recorded but never queued.
	m_renderer->render(nullptr, CameraPlane, visible(1), 0.2f);

	render::VertexBuffer* buffer = m_renderer->getVertexBuffer(0);
	EXPECT_FALSE(buffer->isContentValid());
	m_renderer->flush(m_context, m_worldRenderView);
	EXPECT_EQ(1, m_renderer->getCurrent());
	EXPECT_EQ(0, m_renderer->getVertexCount());
	EXPECT_TRUE(m_renderer->getBatches(0).empty());
	// Building the frame wrote no vertex buffer: the upload waits for the context to be drawn.
	EXPECT_FALSE(buffer->isContentValid());
	ASSERT_EQ(3u, m_context->getQueuedCount(render::RqAlphaBlend));

	drawContext(m_context, render::Color4f());
	EXPECT_TRUE(buffer->isContentValid());
	m_context->flush();

	// A frame without particles leaves the buffer where it is.
	m_renderer->flush(m_context, m_worldRenderView);
	EXPECT_EQ(1, m_renderer->getCurrent());
	EXPECT_EQ(0u, m_context->getQueuedCount(render::RqAlphaBlend));
	for (int frame = 0; frame < 3; ++frame)
	{
		m_renderer->render(m_shader, CameraPlane, visible(1), 0.2f);
		m_renderer->flush(m_context, m_worldRenderView);
		m_context->flush();
	}
	EXPECT_EQ(0, m_renderer->getCurrent());
}

TEST_F(PointRendererTest, BlocksDrawTheBatchRangesFarFirstWithTheViewsTechnique)
{
	resource::ResourceRef<render::Shader> shader(storeParticleShader());
	ASSERT_TRUE(m_assets.resourceManager->bind(shader) && shader.validate());

	m_renderer->render(shader.get(), CameraPlane, visible(3), 0.2f);
	AlignedArray<Point> far = visible(2);
	far[0].position.z = 9.0f;
	far[1].position.z = 7.0f;
	m_renderer->render(shader.get(), CameraPlane, far, 0.2f);
	const std::vector<PointRenderer::Batch> batches = m_renderer->getBatches(0);
	ASSERT_EQ(2u, batches.size());
	EXPECT_EQ(5.0f, batches[0].distance);
	EXPECT_EQ(7.0f, batches[1].distance);
	m_renderer->flush(m_context, m_worldRenderView);

	Ref<RecordingView> view = new RecordingView();
	m_context->render(view, render::RqAlphaBlend);
	ASSERT_EQ(2u, view->draws.size());
	// The farther batch first; both reach every vertex written in the frame.
	const render::Primitives& first = view->draws[0];
	EXPECT_EQ(render::PtTriangles, first.type);
	EXPECT_TRUE(first.indexed);
	EXPECT_EQ(18, first.offset);
	EXPECT_EQ(4, first.count);
	EXPECT_EQ(0, first.minIndex);
	EXPECT_EQ(20, first.maxIndex);
	EXPECT_EQ(0, view->draws[1].offset);
	EXPECT_EQ(6, view->draws[1].count);
	for (render::VertexBuffer* buffer : view->vertexBuffers)
		EXPECT_EQ(m_renderer->getVertexBuffer(0), buffer);
	m_context->flush();

	// In a view of another technique the shader has nothing to draw with.
	m_worldRenderView->setTechnique(render::getParameterHandle(L"Shadow"));
	m_renderer->render(shader.get(), CameraPlane, visible(3), 0.2f);
	m_renderer->flush(m_context, m_worldRenderView);
	Ref<RecordingView> other = new RecordingView();
	m_context->render(other, render::RqAlphaBlend);
	EXPECT_TRUE(other->draws.empty());
	m_context->flush();
}

}

}
