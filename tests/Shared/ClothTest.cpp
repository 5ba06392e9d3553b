/*
 * Tests a cloth sheet: its grid and buffers, its stepping, its anchors, its drawing and the
 * reading of its description. makeCloth() creates sheets directly, while the anchor test goes
 * through the description's createEntity(). An update advances the clock and runs the steps that
 * are due, a step marks the sheet dirty, and render() queues the vertex copy and the draw and
 * clears the mark. The copy itself waits until the render context is drawn. Without a render
 * system a sheet still moves but has no buffers.
 */
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include "Common/RenderFakes.h"
#include "Common/RoundTrip.h"
#include "Core/Log/Log.h"
#include "Render/Context/RenderContext.h"
#include "Render/ParameterHandle.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceManager.h"
#include "Shared/Entity/ClothEntity.h"
#include "Shared/Entity/ClothEntityData.h"
#include "Shared/GameTypes.h"
#include "World/Entity/EntityUpdate.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"
#include "Common/LogCapture.h"
#include "PlayerTestSupport.h"

namespace game::test
{
namespace
{

using korvane::test::FakeIndexBuffer;
using korvane::test::FakeVertexBuffer;
using korvane::test::NullRenderSystem;

// The cloth's clock runs at twice the update time, so one such update makes up one simulation step
// of 1/30 s.
const float c_step = 1.0f / 60.0f;

//! A shader with the technique "Default" and nothing to draw with.
resource::ResourceRef<render::Shader> defaultShader()
{
	Ref<render::Shader> shader = new render::Shader();
	// Gives render() a technique to find; a view that asks for another name gets nothing queued.
	shader->addTechnique(render::getParameterHandle(L"Default")).combinations.push_back({ 0, new korvane::test::NullProgram() });
	return resource::ResourceRef<render::Shader>(shader.ptr());
}

// Expects creation to succeed, so refused grids are tested by calling create() directly. The null
// render system makes a sheet without buffers.
Ref<ClothEntity> makeCloth(render::IRenderSystem* renderSystem, uint32_t x, uint32_t y, float scale = 1.0f, uint32_t iterations = 4)
{
	Ref<ClothEntity> cloth = new ClothEntity(defaultShader());
	EXPECT_TRUE(cloth->create(renderSystem, x, y, scale, 0.01f, iterations));
	return cloth;
}

void updates(ClothEntity* cloth, int32_t count, float deltaTime = c_step)
{
	const world::EntityUpdate update(deltaTime);
	for (int32_t i = 0; i < count; ++i)
		cloth->update(&update);
}

bool finite(const Vector4& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

}

// Works a grid of 3 by 2 nodes through by hand: positions, edges, vertex layout and indices.
TEST(ClothTest, TheGridItsEdgesAndItsBuffers)
{
	Ref<NullRenderSystem> renderSystem = new NullRenderSystem();
	Ref<ClothEntity> cloth = makeCloth(renderSystem, 3, 2, 1.5f);

	// The spacing is scale / X on both axes; row 0 is the top edge.
	const auto& nodes = cloth->getNodes();
	ASSERT_EQ(6u, nodes.size());
	// The spacing is 1.5 / 3 = 0.5 and the first node lies at half the scale to the left and up.
	EXPECT_EQ(Vector4(-0.75f, 0.75f, 0.0f, 1.0f), nodes[0].position);
	// Node 5 is column 2 of row 1: -0.75 + 2 * 0.5 = 0.25 across and 0.75 - 0.5 = 0.25 up. As the
	// spacing divides by the node count, the sheet ends short of +0.75.
	EXPECT_EQ(Vector4(0.25f, 0.25f, 0.0f, 1.0f), nodes[5].position);
	// Texture coordinates divide by the count less one, so they reach 1: column 1 of 3 gives 1 /
	// 2, and row 1 of 2 gives 1.
	EXPECT_EQ(0.5f, nodes[1].u);
	EXPECT_EQ(1.0f, nodes[4].v);
	// A weight of 1 marks a free node; anchoring sets it to 0.
	EXPECT_EQ(Vector4(1.0f, 1.0f, 1.0f, 1.0f), nodes[2].weight);

	// Horizontal, then vertical, then the two shears of each cell.
	const int32_t expected[][2] = { { 0, 1 }, { 1, 2 }, { 3, 4 }, { 4, 5 }, { 0, 3 }, { 1, 4 }, { 2, 5 }, { 0, 4 }, { 1, 3 }, { 1, 5 }, { 2, 4 } };
	const auto& edges = cloth->getEdges();
	// 4 horizontal, 3 vertical and 2 shears in each of the 2 cells make 11.
	ASSERT_EQ(11u, edges.size());
	for (uint32_t i = 0; i < edges.size(); ++i)
	{
		EXPECT_EQ(expected[i][0], edges[i].index0) << i;
		EXPECT_EQ(expected[i][1], edges[i].index1) << i;
	}
	EXPECT_FLOAT_EQ(0.5f, edges[0].restLength.x);
	// Edge 7 joins nodes 0 and 4 across a cell of 0.5 by 0.5: the root of 0.25 + 0.25.
	EXPECT_FLOAT_EQ(std::sqrt(0.5f), edges[7].restLength.w);

	// 2 cells with 2 triangles on each of 2 sides.
	EXPECT_EQ(8u, cloth->getTriangleCount());
	ASSERT_EQ(1u, renderSystem->layouts.size());
	const render::VertexElements& layout = renderSystem->layouts[0];
	ASSERT_EQ(3u, layout.size());
	EXPECT_EQ(render::DuNormal, layout[1].usage);
	EXPECT_EQ(16u, layout[1].offset);
	EXPECT_EQ(render::DuCustom, layout[2].usage);
	EXPECT_EQ(render::DtFloat2, layout[2].type);
	EXPECT_EQ(32u, layout[2].offset);
	// Two sides of 6 vertices with 40 bytes each: the texture coordinates start at 32 and take two
	// floats.
	EXPECT_EQ(2u * 6u * 40u, renderSystem->vertexBuffers[0]->getBufferSize());
	EXPECT_TRUE(renderSystem->vertexBuffers[0]->dynamic);

	// Front faces of each cell, then the back faces with the winding turned.
	const auto* indices = reinterpret_cast<const uint16_t*>(renderSystem->indexBuffers[0]->data.data());
	// The back side has its own vertices after the 6 front ones, so its indices are 6 higher: 0,
	// 3, 1 becomes 6, 9, 7.
	const uint16_t firstCell[12] = { 0, 1, 3, 1, 4, 3, 6, 9, 7, 7, 9, 10 };
	// 2 cells of 12 indices with 2 bytes each, 48 bytes in all; checked before the indices are
	// read.
	ASSERT_EQ(2u * 12u * 2u, renderSystem->indexBuffers[0]->data.size());
	for (int32_t i = 0; i < 12; ++i)
		EXPECT_EQ(firstCell[i], indices[i]) << i;
	// The second cell starts with its own front face at node 1, after both sides of the first
	// cell.
	EXPECT_EQ(1, indices[12]);
}

TEST(ClothTest, ASingleNodeAndRefusedGrids)
{
	Ref<NullRenderSystem> renderSystem = new NullRenderSystem();
	Ref<ClothEntity> single = makeCloth(renderSystem, 1, 1);
	EXPECT_EQ(0u, single->getEdges().size());
	EXPECT_EQ(0u, single->getTriangleCount());
	// With one column the divisor for u is 0; the coordinate has to be 0 rather than NaN.
	EXPECT_EQ(0.0f, single->getNodes()[0].u);
	// No triangles, so no index buffer is made, and creation still succeeds.
	EXPECT_FALSE(single->getIndexBuffer());
	updates(single, 3);
	EXPECT_TRUE(finite(single->getNodes()[0].position));

	korvane::test::LogCapture errors(log::error);
	Ref<ClothEntity> empty = new ClothEntity(defaultShader());
	EXPECT_FALSE(empty->create(renderSystem, 0, 5, 1.0f, 0.01f, 4));
	Ref<ClothEntity> huge = new ClothEntity(defaultShader());
	// 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so a check on the wrapped product would
	// take this grid for an empty one.
	EXPECT_FALSE(huge->create(renderSystem, 65536, 65536, 1.0f, 0.01f, 4));
	// One line for each refusal. Counted before the buffer cases below, so lines of theirs cannot
	// change the number.
	EXPECT_EQ(2u, errors.lines().size());
	renderSystem->refuseBuffers = true;
	// Without a render system no buffer is asked for, so refuseBuffers has no effect and the sheet
	// is made.
	EXPECT_FALSE(makeCloth(nullptr, 2, 2)->getVertexBuffer());
	Ref<ClothEntity> refused = new ClothEntity(defaultShader());
	EXPECT_FALSE(refused->create(renderSystem, 2, 2, 1.0f, 0.01f, 4));
}

TEST(ClothTest, SolverIterationsBeyondTheLimitAreRefusedWithALine)
{
	Ref<NullRenderSystem> renderSystem = new NullRenderSystem();
	const struct
	{
		uint32_t iterations;
		bool made;
	}
	// Tries both sides of the limit and the largest value the type holds; 0 passes are allowed.
	cases[] = { { 0, true }, { 4, true }, { ClothEntity::MaxSolverIterations, true }, { ClothEntity::MaxSolverIterations + 1, false }, { 0xFFFFFFFFu, false } };
	for (const auto& c : cases)
	{
		// A capture for each case, so lines from an earlier case are not counted.
		korvane::test::LogCapture errors(log::error);
		Ref<ClothEntity> cloth = new ClothEntity(defaultShader());
		EXPECT_EQ(c.made, cloth->create(renderSystem, 18, 19, 1.0f, 0.01f, c.iterations)) << c.iterations;
		if (c.made)
		{
			EXPECT_TRUE(errors.lines().empty()) << c.iterations;
			// A step runs the passes it was given.
			updates(cloth, 2);
			EXPECT_TRUE(finite(cloth->getNodes()[0].position)) << c.iterations;
		}
		else
			EXPECT_EQ(std::vector<std::wstring>{ L"Cloth entity failed; " + std::to_wstring(c.iterations) + L" solver iterations, at most 64 allowed" },
				errors.lines());
	}
}

TEST(ClothTest, StepsFollowTheClockAtOneThirtiethOfASecond)
{
	Ref<ClothEntity> cloth = makeCloth(nullptr, 4, 4);
	// No time passes, so no step runs and the vertices stay as they were.
	updates(cloth, 1, 0.0f);
	EXPECT_EQ(0.0f, cloth->getSimulatedTime());
	EXPECT_FALSE(cloth->isDirty());

	// The clock runs at twice the update time: one step per 1/60 s update.
	updates(cloth, 1);
	EXPECT_FLOAT_EQ(1.0f / 30.0f, cloth->getClock());
	EXPECT_FLOAT_EQ(0.033333335f, cloth->getSimulatedTime());
	EXPECT_TRUE(cloth->isDirty());

	// A long update runs several steps until the simulation is no longer behind.
	updates(cloth, 1, 0.1f);
	// 1/30 from before plus 2 * 0.1 makes 0.2333.
	EXPECT_FLOAT_EQ(0.23333333f, cloth->getClock());
	EXPECT_GE(cloth->getSimulatedTime(), cloth->getClock());
	// Steps stop as soon as the simulation has caught up, so it leads the clock by less than one
	// step.
	EXPECT_LT(cloth->getSimulatedTime() - cloth->getClock(), 1.0f / 30.0f);
	// The clock stands at seven steps; half a step of margin keeps rounding in the summed time
	// from deciding the result.
	EXPECT_GT(cloth->getSimulatedTime(), 6.5f / 30.0f);
	EXPECT_FALSE(cloth->getBoundingBox().empty());
}

TEST(ClothTest, AnchorsHoldTheirNodesAndAddressByRow)
{
	// An anchor's node is x + y * 4 in this grid: (4, 0) is node 4, (1, 1) node 5 and (3, 3) node
	// 15. (0, 9) would be node 36 of 16 and is passed over.
	Ref<ClothEntityData> data = new ClothEntityData();
	data->m_shader = defaultShader();
	data->m_resolutionX = 4;
	data->m_resolutionY = 4;
	// (0, 0) a border corner, (4, 0) the first node of row 1, (1, 1) an interior node, (3, 3) the last, (0, 9) none.
	data->m_anchors = { { 0, 0 }, { 4, 0 }, { 1, 1 }, { 3, 3 }, { 0, 9 } };
	data->setTransform(Transform(Vector4(1.0f, 2.0f, 3.0f, 0.0f), Quaternion::identity()));

	Ref<resource::ResourceManager> resourceManager = new resource::ResourceManager();
	Ref<ClothEntity> cloth = data->createEntity(resourceManager, nullptr);
	ASSERT_TRUE(cloth);
	Transform placed;
	ASSERT_TRUE(cloth->getTransform(placed));
	EXPECT_EQ(Vector4(1.0f, 2.0f, 3.0f, 0.0f), placed.getTranslation());

	uint32_t anchored = 0;
	for (const ClothEntity::Node& node : cloth->getNodes())
		anchored += node.weight.x == 0.0f ? 1u : 0u;
	// Four of the five anchors name a node.
	EXPECT_EQ(4u, anchored);
	EXPECT_EQ(0.0f, cloth->getNodes()[4].weight.y);

	// Copies, not references, since the updates below change the nodes in place.
	const Vector4 corner = cloth->getNodes()[0].position;
	const Vector4 interior = cloth->getNodes()[5].position;
	updates(cloth, 90);
	// A border anchor never moves; an interior one still follows the bending pass, which ignores weights.
	EXPECT_EQ(corner, cloth->getNodes()[0].position);
	EXPECT_NE(interior, cloth->getNodes()[5].position);
	EXPECT_NE(cloth->getNodes()[15].previousPosition, cloth->getNodes()[10].position);

	// Without a resource manager no entity is made.
	EXPECT_FALSE(data->createEntity(nullptr, nullptr));
}

TEST(ClothTest, TheSameSheetMovesTheSameWayEveryRun)
{
	Ref<ClothEntity> first = makeCloth(nullptr, 6, 5, 2.0f);
	Ref<ClothEntity> second = makeCloth(nullptr, 6, 5, 2.0f);
	first->anchorNode(0);
	second->anchorNode(0);
	first->setTransform(Transform(Vector4::zero(), Quaternion::fromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), 0.7f)));
	second->setTransform(Transform(Vector4::zero(), Quaternion::fromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), 0.7f)));
	updates(first, 240);
	updates(second, 240);
	// Equal sizes are needed before the byte comparison reads both arrays.
	ASSERT_EQ(first->getNodes().size(), second->getNodes().size());
	// Covers whole nodes, previous positions and weights included, so hidden drift is noticed too.
	EXPECT_EQ(0, std::memcmp(first->getNodes().begin(), second->getNodes().begin(), first->getNodes().size() * sizeof(ClothEntity::Node)));

	// Hung from one corner, the far corner has swung well away from its flat start.
	const Vector4 start = makeCloth(nullptr, 6, 5, 2.0f)->getNodes()[29].position;
	EXPECT_GT(length3(first->getNodes()[29].position - start), 0.5f);
}

TEST(ClothTest, CoincidentPointsStayFinite)
{
	// Scale 0 puts every node on one point: every edge and every normal is of zero length.
	Ref<ClothEntity> cloth = makeCloth(nullptr, 4, 4, 0.0f);
	cloth->anchorNode(0);
	updates(cloth, 120);
	// Front and back vertices, hence twice the nodes.
	std::vector<ClothEntity::Vertex> vertices(cloth->getNodes().size() * 2);
	cloth->fillVertices(vertices.data());
	for (const ClothEntity::Node& node : cloth->getNodes())
		EXPECT_TRUE(finite(node.position));
	for (const ClothEntity::Vertex& vertex : vertices)
	{
		for (float value : vertex.normal)
			EXPECT_TRUE(std::isfinite(value));
		// Triangles without area give no direction, yet the normal still has to be of unit length.
		EXPECT_NEAR(1.0f, std::sqrt(vertex.normal[0] * vertex.normal[0] + vertex.normal[1] * vertex.normal[1] + vertex.normal[2] * vertex.normal[2]), 1e-5f);
	}
}

TEST(ClothTest, VerticesReachTheBufferWhenTheFrameIsDrawn)
{
	Ref<NullRenderSystem> renderSystem = new NullRenderSystem();
	Ref<ClothEntity> cloth = makeCloth(renderSystem, 3, 3);
	Ref<world::WorldContext> worldContext = new world::WorldContext(nullptr, new world::WorldEntityRenderers());
	Ref<world::WorldRenderView> view = new world::WorldRenderView();
	view->setTechnique(render::getParameterHandle(L"Default"));
	render::RenderContext* renderContext = worldContext->getRenderContext();

	// Before any step there is nothing new for the buffer; the sheet is still drawn.
	cloth->render(worldContext, view);
	EXPECT_EQ(1u, renderContext->getQueuedCount(render::RqOpaque));
	// Empties the queue, so later counts start from 0.
	renderContext->flush();

	updates(cloth, 1);
	cloth->render(worldContext, view);
	EXPECT_FALSE(cloth->isDirty());
	// Two entries for a dirty sheet: the vertex copy and the draw.
	EXPECT_EQ(2u, renderContext->getQueuedCount(render::RqOpaque));
	FakeVertexBuffer* buffer = renderSystem->vertexBuffers[0];
	// The vertices are copied only when the frame is drawn.
	EXPECT_EQ(0, buffer->locks);
	Ref<korvane::test::NullRenderView> renderView = new korvane::test::NullRenderView();
	// Runs what was queued, which is when the buffer is locked and filled.
	renderContext->render(renderView, render::RqOpaque);
	EXPECT_EQ(1, buffer->locks);
	// 9 nodes on two sides.
	std::vector<ClothEntity::Vertex> expected(18);
	cloth->fillVertices(expected.data());
	EXPECT_EQ(0, std::memcmp(expected.data(), buffer->data.data(), buffer->data.size()));
	// The back face is the front face with its normal turned.
	EXPECT_EQ(expected[0].position[1], expected[9].position[1]);
	EXPECT_EQ(-expected[0].normal[2], expected[9].normal[2]);
	renderContext->flush();

	// Another technique draws nothing.
	view->setTechnique(render::getParameterHandle(L"Shadow"));
	updates(cloth, 1);
	cloth->render(worldContext, view);
	EXPECT_EQ(0u, renderContext->getQueuedCount(render::RqOpaque));
	// The mark stays set when nothing was queued, so the next render with a known technique still
	// copies the new vertices.
	EXPECT_TRUE(cloth->isDirty());

	cloth->destroy();
	EXPECT_EQ(1, buffer->destroyed);
}

TEST(ClothTest, TheDescriptionReadsBothVersions)
{
	registerGameTypes();
	Ref<ClothEntityData> data = new ClothEntityData();
	// Refers to the shader by id alone; the round trip compares the id and loads no shader.
	data->m_shader = Guid(L"{41111111-2222-3333-4444-555555555555}");
	data->m_resolutionX = 7;
	data->m_resolutionY = 3;
	data->m_scale = 2.5f;
	data->m_anchors = { { 1, 2 }, { 6, 0 } };
	data->m_solverIterations = 9;
	data->m_damping = 0.25f;
	// Runs once with XML and once without, so both formats have to keep the same fields.
	for (bool xml : { false, true })
	{
		Ref<ClothEntityData> read = korvane::test::roundTrip<ClothEntityData>(data, xml);
		ASSERT_TRUE(read) << xml;
		EXPECT_EQ(data->m_shader.getGuid(), read->m_shader.getGuid());
		EXPECT_EQ(7u, read->m_resolutionX);
		EXPECT_EQ(3u, read->m_resolutionY);
		EXPECT_EQ(2.5f, read->m_scale);
		ASSERT_EQ(2u, read->m_anchors.size());
		EXPECT_EQ(6u, read->m_anchors[1].x);
		EXPECT_EQ(2u, read->m_anchors[0].y);
		EXPECT_EQ(9u, read->m_solverIterations);
		EXPECT_EQ(0.25f, read->m_damping);
	}

	// Version 0 stored one resolution for both axes.
	const std::string text = korvane::test::writeXml(data);
	// Guards the replacement below: if the header were written differently, nothing would be
	// replaced and version 1 would be read again.
	ASSERT_NE(std::string::npos, text.find("ClothEntityData\" version=\"1\""));
	std::string version0 = replaceAll(text, "ClothEntityData\" version=\"1\"", "ClothEntityData\" version=\"0\"");
	// Drops the second axis and renames the first, which leaves the single "resolution" element.
	// Searching for the name with its ">" changes the opening and the closing tag alike.
	version0 = replaceAll(withoutElement(version0, "resolutionY"), "resolutionX>", "resolution>");
	Ref<ClothEntityData> read0 = korvane::test::readXml<ClothEntityData>(version0);
	ASSERT_TRUE(read0);
	EXPECT_EQ(7u, read0->m_resolutionX);
	// 7 rather than the 3 that was written, so the height comes from the single stored value.
	EXPECT_EQ(7u, read0->m_resolutionY);
	EXPECT_EQ(9u, read0->m_solverIterations);
}

}
