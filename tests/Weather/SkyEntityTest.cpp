/*
 * Creates a sky entity against fake render objects and reads back what it uploaded, queued and
 * set. The mesh is checked value by value: seven rings of 16 vertices plus two poles, holding
 * fractions instead of positions, so a change of far distance needs no new buffers and reaches the
 * shader as a radius parameter. The drawing tests let the entity queue a block in a render
 * context, play that queue into a recording view, and flush before the next count.
 */
#include <cstring>
#include <limits>
#include <gtest/gtest.h>
#include "Weather/SkyEntity.h"
#include "Weather/SkyEntityData.h"
#include "WeatherTestSupport.h"

namespace korvane::weather::test
{
namespace
{

using korvane::test::FakeIndexBuffer;
using korvane::test::FakeVertexBuffer;

class SkyEntityTest : public testing::Test
{
protected:
	void SetUp() override { ASSERT_TRUE(m_null.assets.valid()); }

	Ref<SkyEntity> createSky(const Guid& shader)
	{
		Ref<SkyEntityData> data = new SkyEntityData();
		data->setName(L"Sky");
		data->setShader(shader);
		return data->createEntity(m_null.assets.resourceManager, m_null.renderSystem);
	}

	// A sky must have been created first, since this reads index buffer 0. The fake keeps raw
	// bytes, two per index.
	std::vector<uint16_t> indices() const
	{
		const FakeIndexBuffer* buffer = m_null.renderSystem->indexBuffers[0];
		std::vector<uint16_t> values(buffer->data.size() / 2);
		std::memcpy(values.data(), buffer->data.data(), buffer->data.size());
		return values;
	}

	NullWeatherAssets m_null;
};

TEST_F(SkyEntityTest, DomeVerticesHoldRingAndAngleFractions)
{
	ASSERT_TRUE(createSky(m_null.defaultShader));
	ASSERT_EQ(1u, m_null.renderSystem->vertexBuffers.size());
	const FakeVertexBuffer* buffer = m_null.renderSystem->vertexBuffers[0];
	// 7 × 16 + 2 vertices of two 4-byte floats: 114 × 8 = 912.
	EXPECT_EQ(912u, buffer->getBufferSize());
	EXPECT_FALSE(buffer->dynamic);
	EXPECT_TRUE(buffer->isContentValid());
	ASSERT_EQ(1u, m_null.renderSystem->layouts.size());
	EXPECT_EQ((render::VertexElements{ render::VertexElement(render::DuPosition, render::DtFloat2, 0, 0) }), m_null.renderSystem->layouts[0]);

	std::vector<float> v(228);
	std::memcpy(v.data(), buffer->data.data(), 912);
	for (int i = 1; i <= 7; ++i)
	{
		for (int j = 0; j < 16; ++j)
		{
			// Ring i starts at (i - 1) × 16, so ring 7 ends at 6 × 16 + 15 = 111 and the poles
			// follow as 112 and 113.
			const int n = (i - 1) * 16 + j;
			// Compared exactly, so the mesh must multiply by the rounded 1/7 as here; dividing by
			// 7 could differ in the last bit.
			EXPECT_EQ(float(i) * 0.14285715f, v[n * 2]) << "vertex " << n;
			EXPECT_EQ(float(j) * 0.0625f, v[n * 2 + 1]) << "vertex " << n;
		}
	}
	EXPECT_EQ(0.14285715f, v[0]);
	EXPECT_EQ(0.9375f, v[31]);
	EXPECT_EQ((std::vector<float>{ 0.0f, 0.0f, 2.0f, 0.0f }), std::vector<float>(v.begin() + 224, v.end()));
}

TEST_F(SkyEntityTest, DomeIndicesAreTheBandsThenTheTwoCaps)
{
	Ref<SkyEntity> sky = createSky(m_null.defaultShader);
	ASSERT_TRUE(sky);
	ASSERT_EQ(1u, m_null.renderSystem->indexBuffers.size());
	EXPECT_EQ(render::ItUInt16, m_null.renderSystem->indexBuffers[0]->getIndexType());
	// 6 × 16 × 2 band triangles and 2 × 16 cap triangles make 224, with 672 indices of two bytes.
	EXPECT_EQ(1344u, m_null.renderSystem->indexBuffers[0]->getBufferSize());
	const std::vector<uint16_t> actual = indices();

	// Written out from the layout: six bands of two triangles per segment, then the top cap
	// around vertex 112 and the bottom cap around vertex 113.
	std::vector<uint16_t> expected;
	// The previous segment, wrapping 0 to 15. Adding 15 keeps the left side of % from going
	// negative, as j - 1 would at 0.
	const auto p = [](int j) { return (j + 15) % 16; };
	const auto add = [&](int a, int b, int c) { expected.insert(expected.end(), { uint16_t(a), uint16_t(b), uint16_t(c) }); };
	for (int r = 0; r < 6; ++r)
	{
		const int o = 16 * r;
		for (int j = 0; j < 16; ++j)
		{
			// The two triangles share the diagonal between o + p(j) and o + j + 16 and run along
			// it in opposite directions, which gives both the same winding.
			add(o + j, o + j + 16, o + p(j));
			add(o + p(j), o + j + 16, o + p(j) + 16);
		}
	}
	for (int j = 0; j < 16; ++j)
		add(p(j), 112, j);
	// The ring vertices come in the reverse order of the top cap, so that both caps keep the
	// winding of the bands they join.
	for (int j = 0; j < 16; ++j)
		add(j + 96, 113, p(j) + 96);
	EXPECT_EQ(expected, actual);

	// A few by value: the first band's first two triangles, the first of each cap, the last index.
	EXPECT_EQ((std::vector<uint16_t>{ 0, 16, 15, 15, 16, 31 }), std::vector<uint16_t>(actual.begin(), actual.begin() + 6));
	// The bands fill 6 × 16 × 6 = 576 indices and the top cap 16 × 3 = 48, which puts the bottom
	// cap at 624.
	EXPECT_EQ((std::vector<uint16_t>{ 15, 112, 0 }), std::vector<uint16_t>(actual.begin() + 576, actual.begin() + 579));
	EXPECT_EQ((std::vector<uint16_t>{ 96, 113, 111 }), std::vector<uint16_t>(actual.begin() + 624, actual.begin() + 627));
	EXPECT_EQ(110, actual.back());

	// Every index lies in 0 to 113; the poles are joined only to their own rings.
	for (size_t t = 0; t < actual.size(); t += 3)
	{
		for (size_t k = 0; k < 3; ++k)
		{
			EXPECT_LE(actual[t + k], 113);
			if (actual[t + k] == 112)
			{
				EXPECT_LT(actual[t + (k + 1) % 3], 16);
				EXPECT_LT(actual[t + (k + 2) % 3], 16);
			}
			if (actual[t + k] == 113)
			{
				EXPECT_GE(actual[t + (k + 1) % 3], 96);
				EXPECT_GE(actual[t + (k + 2) % 3], 96);
			}
		}
	}

	const render::Primitives& primitives = sky->getPrimitivesRecord();
	EXPECT_EQ(render::PtTriangles, primitives.type);
	EXPECT_TRUE(primitives.indexed);
	EXPECT_EQ(0, primitives.offset);
	// Counts triangles, not indices: 672 / 3.
	EXPECT_EQ(224, primitives.count);
	EXPECT_EQ(0, primitives.minIndex);
	EXPECT_EQ(113, primitives.maxIndex);
}

TEST_F(SkyEntityTest, CreationFailsWithoutShaderOrBuffers)
{
	Guid unknown;
	unknown.create();
	EXPECT_FALSE(createSky(unknown));
	EXPECT_FALSE(createSky(Guid()));
	// Neither attempt got as far as a vertex buffer, so the shader is resolved first.
	EXPECT_TRUE(m_null.renderSystem->vertexBuffers.empty());

	m_null.renderSystem->refuseBuffers = true;
	EXPECT_FALSE(createSky(m_null.defaultShader));
}

TEST_F(SkyEntityTest, QueuedAsTheFarthestBlendedBlockWithTheFarDistanceAsRadius)
{
	Ref<SkyEntity> sky = createSky(m_null.defaultShader);
	ASSERT_TRUE(sky);
	Ref<render::RenderContext> context = new render::RenderContext(65536);

	// A blended block queued first, already very far away.
	auto* other = context->allocBlock<render::NonIndexedRenderBlock>();
	ASSERT_NE(nullptr, other);
	// Still nearer than the sky's sort distance has to be: were the sky queued at its far distance
	// of 300, this block would be drawn before it.
	other->distance = 1e37f;
	other->shader = checkedCast<render::Shader>(m_null.shaders->objects[m_null.defaultShader].ptr());
	other->primitive = render::PtPoints;
	other->count = 7;
	context->draw(render::RqAlphaBlend, other);

	Ref<world::WorldRenderView> view = perspectiveView(1.0f, 1.0f, 300.0f);
	sky->render(context, view);
	ASSERT_EQ(2u, context->getQueuedCount(render::RqAlphaBlend));
	EXPECT_EQ(0u, context->getQueuedCount(render::RqOpaque));

	Ref<korvane::test::RecordingRenderView> recording = new korvane::test::RecordingRenderView();
	context->render(recording, render::RqAlphaBlend);
	ASSERT_EQ(2u, recording->draws.size());
	EXPECT_EQ(224, recording->draws[0].count);
	EXPECT_TRUE(recording->draws[0].indexed);
	EXPECT_EQ(7, recording->draws[1].count);
	// Drops the played blocks; without it the counts of 1 below would include them.
	context->flush();

	// The radius follows the view's far distance without the mesh being made again.
	const size_t buffersBefore = m_null.renderSystem->vertexBuffers.size();
	for (float farZ : { 300.0f, 1200.0f })
	{
		SCOPED_TRACE(farZ);
		Ref<world::WorldRenderView> farView = perspectiveView(1.0f, 1.0f, farZ);
		sky->render(context, farView);
		ASSERT_EQ(1u, context->getQueuedCount(render::RqAlphaBlend));
		Ref<korvane::test::RecordingRenderView> probe = new korvane::test::RecordingRenderView();
		context->render(probe, render::RqAlphaBlend);
		ASSERT_EQ(1u, probe->draws.size());
		context->flush();
	}
	EXPECT_EQ(buffersBefore, m_null.renderSystem->vertexBuffers.size());
}

TEST_F(SkyEntityTest, ParametersAreTheViewsAndTheDomeRadius)
{
	Ref<RecordingProgram> program = new RecordingProgram();
	Ref<SkyEntity> sky = createSky(m_null.shaders->add(recordingShader(program)));
	ASSERT_TRUE(sky);

	Ref<render::RenderContext> context = new render::RenderContext(65536);
	Ref<korvane::test::RecordingRenderView> recording = new korvane::test::RecordingRenderView();
	// A quarter turn with an offset, so the view matrix can't be mistaken for the identity
	// expected as World.
	const Matrix44 turned(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 3, -2, 5, 1);
	// The same entity and program serve both rounds, so the second proves that the radius is set
	// from the current view and not kept from the first.
	for (float farZ : { 300.0f, 1200.0f })
	{
		SCOPED_TRACE(farZ);
		Ref<world::WorldRenderView> view = perspectiveView(1.0f, 1.0f, farZ, turned);
		sky->render(context, view);
		context->render(recording, render::RqAlphaBlend);
		context->flush();
		EXPECT_EQ(farZ, program->floats[render::getParameterHandle(L"SkyDomeRadius")]);
		EXPECT_EQ(matrixFloats(turned), program->matrices[render::getParameterHandle(L"View")]);
		EXPECT_EQ(matrixFloats(view->getProjection()), program->matrices[render::getParameterHandle(L"Projection")]);
		// The view-level parameters: the identity as world matrix.
		EXPECT_EQ(matrixFloats(Matrix44::identity()), program->matrices[render::getParameterHandle(L"World")]);
	}
}

TEST_F(SkyEntityTest, PassesWithoutTheShadersTechniqueQueueNothing)
{
	Ref<SkyEntity> sky = createSky(m_null.defaultShader);
	ASSERT_TRUE(sky);
	Ref<render::RenderContext> context = new render::RenderContext(65536);
	for (const wchar_t* technique : { L"Depth", L"Shadow", L"Velocity" })
	{
		Ref<world::WorldRenderView> view = perspectiveView(1.0f, 1.0f, 100.0f, Matrix44::identity(), technique);
		sky->render(context, view);
		EXPECT_EQ(0u, context->getQueuedCount(render::RqAlphaBlend)) << technique;
	}
	// The entity itself does nothing on update.
	sky->update(nullptr);
}

}

}
