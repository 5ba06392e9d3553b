/*
 * Checks blend meshes from the splitting of vertex ranges up to the pixels drawn. A blend mesh's
 * data is a mesh count, a base mesh and then its targets, whose vertices are offsets: the result
 * is base + weight * target. Rendering an entity blends into memory and queues a draw block;
 * drawing that block uploads the vertices to an output buffer first. The tests follow this split
 * with the instance's blend count, the validity of the output buffers and the pixels, including
 * frames that are dropped, fail to upload or lose the device.
 */
#include <algorithm>
#include <cstring>
#include "Common/LogCapture.h"
#include "Common/RenderFakes.h"
#include "Core/Io/MemoryStream.h"
#include "Mesh/Blend/BlendMesh.h"
#include "Mesh/Blend/BlendMeshEntity.h"
#include "Mesh/Blend/BlendMeshResource.h"
#include "Mesh/MeshAssets.h"
#include "Mesh/MeshFixture.h"
#include "Platform/D3d9/D3d9.h"

namespace korvane::mesh::test
{
namespace
{

// Position, a byte colour and a two-float custom element: 24 bytes a vertex.
render::VertexElements mixedLayout()
{
	return { render::VertexElement(render::DuPosition, render::DtFloat3, 0, 0), render::VertexElement(render::DuColor, render::DtByte4, 12, 0),
		render::VertexElement(render::DuCustom, render::DtFloat2, 16, 0) };
}

// Mirrors mixedLayout(): position at offset 0, colour at 12 and custom at 16. Change both
// together.
struct MixedVertex
{
	float position[3];
	uint8_t color[4];
	float custom[2];
};

// The structs are written and compared as raw bytes, so padding would shift the elements away from
// the layout.
static_assert(sizeof(MixedVertex) == 24);

// Mesh m of a set: distinct values per mesh, vertex and component.
std::vector<MixedVertex> mixedVertices(uint32_t count, int m)
{
	std::vector<MixedVertex> vertices(count);
	for (uint32_t v = 0; v < count; ++v)
	{
		MixedVertex& vertex = vertices[v];
		for (int c = 0; c < 3; ++c)
			vertex.position[c] = float(m * 1000 + int(v % 97) * 3 + c) * 0.25f;
		for (int c = 0; c < 4; ++c)
			vertex.color[c] = uint8_t(m * 40 + c + v);
		vertex.custom[0] = float(m) - float(v) * 0.5f;
		vertex.custom[1] = float(m * m) + 1.0f;
	}
	return vertices;
}

// Draws just the first three vertices, however many are stored; the vertex count matters to the
// blend, not to the triangle.
void writeMixedMesh(MeshStreamWriter& writer, const std::vector<MixedVertex>& vertices)
{
	const std::vector<uint16_t> indices = { 0, 1, 2 };
	const render::Primitives primitives = indexedTriangles(1, 2);
	const float box[6] = { -1, -1, -1, 1, 1, 1 };
	writer.writeMesh(mixedLayout(), toBytes(vertices), render::ItUInt16, toBytes(indices), { { L"Tri", primitives } }, box);
}

class BlendMeshTest : public PlainShaderFixture
{
protected:
	// Stores the resource and its mesh data as one asset. The counter gives each asset of a test
	// its own name: Blend1, Blend2 and so on. targetMap maps a target's name to its index, where 0
	// is the mesh after the base.
	Guid storeBlend(const std::vector<uint8_t>& data, const std::map<std::wstring, int32_t>& targetMap = {})
	{
		Ref<BlendMeshResource> resource = new BlendMeshResource();
		resource->setShader(m_shader);
		resource->getParts() = partsFor({ L"Default" });
		resource->getTargetMap() = targetMap;
		return m_assets.store(L"Blend" + std::to_wstring(++m_count), resource, &data);
	}

	Ref<BlendMeshEntity> buildBlendEntity(const Guid& mesh) { return checkedCast<BlendMeshEntity>(buildEntity(mesh)); }

	//! A quad left of the centre and one target that moves it right by one, at full weight.
	Ref<BlendMeshEntity> buildMovingQuad()
	{
		MeshStreamWriter writer;
		writer.writeInt(2);
		writeQuadMesh(writer, 0.25f, -0.5f, 0.0f);
		// A quad of size zero at x = 1 gives all its vertices the same offset. At weight 1 the
		// base centre moves from -0.5 to 0.5.
		writeQuadMesh(writer, 0.0f, 1.0f, 0.0f, 0.0f);
		Ref<BlendMeshEntity> entity = buildBlendEntity(storeBlend(writer.bytes()));
		// validate() comes before the weights are set, because the mesh's target count decides how
		// many are kept.
		if (!entity || !entity->validate())
			return nullptr;
		entity->setBlendWeights({ 1.0f });
		return entity;
	}

	//! The quad was drawn where the blend moved it, and not where the base has it.
	static void expectMovedQuad(const std::vector<uint8_t>& pixels)
	{
		// Stops before indexing an empty image. A failed ASSERT leaves this helper only, not the
		// calling test.
		ASSERT_FALSE(pixels.empty());
		EXPECT_EQ(255, red(pixels, pixelX(0.5f), pixelY(0.0f)));
		EXPECT_EQ(0, red(pixels, pixelX(-0.5f), pixelY(0.0f)));
	}

	// Queues the entity's blocks in the world context without drawing them; drawContext() does
	// that later. Tests can therefore check the state in between.
	void renderEntity(world::Entity* entity)
	{
		m_worldRenderView->setTechnique(render::getParameterHandle(L"Default"));
		m_worldContext->render(m_worldRenderView, entity);
	}

	int m_count = 0;
};

TEST(BlendRangesTest, SplitsAboveAThousandVertices)
{
	const auto one = BlendMesh::getBlendRanges(1000);
	ASSERT_EQ(1u, one.size());
	EXPECT_EQ(0u, one[0].first);
	EXPECT_EQ(1000u, one[0].end);

	// One vertex above the limit gives four half-open ranges. 1001 / 4 = 250 vertices each, and
	// the last range takes the remainder, 251, so no vertex is left out or blended twice.
	const auto four = BlendMesh::getBlendRanges(1001);
	ASSERT_EQ(4u, four.size());
	const uint32_t expected[4][2] = { { 0, 250 }, { 250, 500 }, { 500, 750 }, { 750, 1001 } };
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_EQ(expected[i][0], four[i].first);
		EXPECT_EQ(expected[i][1], four[i].end);
	}
}

// The sources stay locked while held, and letting them go unlocks each once: so a resource whose
// data fails a check after the meshes were locked leaves none of them locked.
TEST(BlendSourcesTest, UnlockEverySourceOnceWhenLetGo)
{
	Ref<korvane::test::FakeVertexBuffer> buffers[3];
	Ref<render::Mesh> meshes[3];
	for (int i = 0; i < 3; ++i)
	{
		buffers[i] = new korvane::test::FakeVertexBuffer(16);
		meshes[i] = new render::Mesh();
		meshes[i]->setVertexBuffer(buffers[i]);
	}
	// Makes the third mesh fail to lock after two have succeeded.
	buffers[2]->refuseLocks = true;
	{
		// Declared outside the inner block so that it outlives sources and takes over its locks.
		BlendSources moved;
		{
			BlendSources sources;
			ASSERT_TRUE(sources.add(meshes[0]));
			ASSERT_TRUE(sources.add(meshes[1]));
			EXPECT_FALSE(sources.add(meshes[2]));
			// A mesh without a vertex buffer is refused as well. Neither refusal changes the size
			// or the locks already held.
			EXPECT_FALSE(sources.add(new render::Mesh()));
			ASSERT_EQ(2u, sources.size());
			// The vertex pointers keep the order of add(): entry 1 is the locked memory of buffer
			// 1.
			EXPECT_EQ(buffers[1]->data.data(), sources.getVertices()[1]);
			moved = std::move(sources);
		}
		// sources has been destroyed by now. Its locks were moved out, so its destructor must
		// leave the buffers locked until moved goes at the end of this block.
		EXPECT_EQ(0, buffers[0]->unlocks);
		EXPECT_EQ(2u, moved.size());
	}
	for (int i = 0; i < 2; ++i)
	{
		EXPECT_EQ(1, buffers[i]->locks);
		EXPECT_EQ(1, buffers[i]->unlocks);
	}
	// A lock that was refused must not be matched by an unlock.
	EXPECT_EQ(0, buffers[2]->unlocks);
}

TEST_F(BlendMeshTest, BlendsFloatComponentsOfLargeMeshOnceForUnchangedWeights)
{
	// The smallest count that is split into four ranges, so the comparison below also covers the
	// seams at 250, 500 and 750.
	constexpr uint32_t VertexCount = 1001;
	MeshStreamWriter writer;
	writer.writeInt(3);
	std::vector<MixedVertex> meshes[3];
	for (int m = 0; m < 3; ++m)
	{
		meshes[m] = mixedVertices(VertexCount, m);
		writeMixedMesh(writer, meshes[m]);
	}
	Ref<BlendMeshEntity> entity = buildBlendEntity(storeBlend(writer.bytes()));
	ASSERT_TRUE(entity);
	ASSERT_TRUE(entity->validate());
	// Three meshes are a base and two targets, hence two weights, which start at zero.
	ASSERT_EQ(2u, entity->getBlendWeights().size());
	EXPECT_EQ(std::vector<float>({ 0.0f, 0.0f }), entity->getBlendWeights());

	// The second weight is below the threshold and must not count.
	entity->setBlendWeights({ 0.5f, 5e-7f });
	renderEntity(entity);
	BlendMesh::Instance* instance = entity->getInstance();
	ASSERT_TRUE(instance);
	EXPECT_EQ(1u, instance->getBlendCount());
	// The part's block alone: it uploads the blend when it is drawn.
	EXPECT_EQ(1u, m_worldContext->getRenderContext()->getQueuedCount(render::RqOpaque));

	const auto* blended = reinterpret_cast<const MixedVertex*>(instance->getBlendedVertices());
	ASSERT_TRUE(blended);
	// Exact comparison shows that the tiny second weight was skipped: vertex 0 of mesh 2 has x =
	// 500, and 500 * 5e-7 = 0.00025 would turn the expected 125 into 125.00025.
	for (uint32_t v = 0; v < VertexCount; ++v)
	{
		const MixedVertex& base = meshes[0][v];
		const MixedVertex& target = meshes[1][v];
		for (int c = 0; c < 3; ++c)
			ASSERT_EQ(base.position[c] + 0.5f * target.position[c], blended[v].position[c]) << "vertex " << v;
		for (int c = 0; c < 2; ++c)
			ASSERT_EQ(base.custom[c] + 0.5f * target.custom[c], blended[v].custom[c]) << "vertex " << v;
		// Byte components keep the base's values. The target's colours are 40 higher, so a blended
		// colour would differ.
		ASSERT_EQ(0, std::memcmp(base.color, blended[v].color, 4)) << "vertex " << v;
	}

	// The same weights again: the blend count and the output buffer stay as they were.
	renderEntity(entity);
	EXPECT_EQ(1u, instance->getBlendCount());
	render::VertexBuffer* first = instance->getRenderMesh()->getVertexBuffer();
	EXPECT_EQ(instance->getVertexBuffer(0), first);

	// A change of 1e-6 is enough for a new blend. It goes to the second output buffer, not over
	// the one used by the previous frame.
	entity->setBlendWeights({ 0.5f + 1e-6f, 5e-7f });
	renderEntity(entity);
	EXPECT_EQ(2u, instance->getBlendCount());
	EXPECT_EQ(instance->getVertexBuffer(1), instance->getRenderMesh()->getVertexBuffer());
}

// The target moves the quad right by one: the upload reaches the buffer the frame draws.
TEST_F(BlendMeshTest, DrawsTheBlendedVertices)
{
	MeshStreamWriter writer;
	writer.writeInt(2);
	writeQuadMesh(writer, 0.25f, -0.5f, 0.0f);
	// Four vertices, each with the offset (1, 0, 0), written out here instead of through a
	// zero-size quad.
	const std::vector<float> offset = { 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0 };
	const std::vector<uint16_t> indices = { 0, 1, 2, 2, 1, 3 };
	const render::Primitives primitives = indexedTriangles(2, 3);
	const float box[6] = { 0, 0, 0, 1, 0, 0 };
	writer.writeMesh(positionLayout(), toBytes(offset), render::ItUInt16, toBytes(indices), { { L"Quad", primitives } }, box);

	// Index 0 is the first target, the second mesh of the stream.
	Ref<BlendMeshEntity> entity = buildBlendEntity(storeBlend(writer.bytes(), { { L"Right", 0 } }));
	ASSERT_TRUE(entity && entity->validate());
	entity->setBlendWeights({ 1.0f });
	renderEntity(entity);
	// Building the frame leaves the device buffer alone; drawing it uploads first.
	render::VertexBuffer* output = entity->getInstance()->getVertexBuffer(0);
	EXPECT_FALSE(output->isContentValid());

	expectMovedQuad(drawContext(m_worldContext->getRenderContext()));
	EXPECT_TRUE(output->isContentValid());
}

// A frame's passes build into contexts of their own, and any of them may be left undrawn (the
// depth pass of a frame drawn without it): the first one drawn uploads the blend.
TEST_F(BlendMeshTest, WhicheverPassIsDrawnFirstUploadsTheBlend)
{
	Ref<BlendMeshEntity> entity = buildMovingQuad();
	ASSERT_TRUE(entity);

	// A context of its own stands for another pass of the same frame. The entity is built into it
	// first, but it is drawn last.
	Ref<world::WorldContext> firstPass = new world::WorldContext(nullptr, m_entityRenderers);
	m_worldRenderView->setTechnique(render::getParameterHandle(L"Default"));
	firstPass->render(m_worldRenderView, entity);
	renderEntity(entity);
	BlendMesh::Instance* instance = entity->getInstance();
	// The second pass reuses the blend made for the first, as the weights are the same.
	EXPECT_EQ(1u, instance->getBlendCount());

	expectMovedQuad(drawContext(m_worldContext->getRenderContext()));

	// The pass built first, drawn after, finds the blend in place.
	expectMovedQuad(drawContext(firstPass->getRenderContext()));
}

// A frame that is never drawn (its begin failed) leaves its blend for the next frame's draws.
TEST_F(BlendMeshTest, ABlendWhoseFrameIsNeverDrawnReachesTheNextFrame)
{
	Ref<BlendMeshEntity> entity = buildMovingQuad();
	ASSERT_TRUE(entity);

	renderEntity(entity);
	// Drops the queued blocks undrawn, and with them the upload they would have made.
	m_worldContext->getRenderContext()->flush();
	renderEntity(entity);
	expectMovedQuad(drawContext(m_worldContext->getRenderContext()));
}

// An output buffer that cannot be written loses the blend: nothing stale is drawn, and the next
// frame blends again and draws the result.
TEST_F(BlendMeshTest, AFailedUploadDrawsNothingAndTheNextFrameBlendsAgain)
{
	MeshStreamWriter writer;
	writer.writeInt(2);
	// This base quad is centred at zero with its first vertex at x = -0.25, which the last check
	// of the test relies on.
	writeQuadMesh(writer, 0.25f);
	writeQuadMesh(writer, 0.0f, 1.0f, 0.0f, 0.0f);
	std::vector<uint8_t> data = writer.bytes();
	MemoryStream stream(data.data(), int32_t(data.size()), true, false);
	Ref<BlendMeshResource> resource = new BlendMeshResource();
	resource->setShader(m_shader);
	resource->getParts() = partsFor({ L"Default" });
	// The fake render system hands out vertex buffers that can be told to refuse locks, so the
	// mesh is created directly from the resource and not through the resource manager.
	Ref<korvane::test::NullRenderSystem> nullSystem = new korvane::test::NullRenderSystem();
	Ref<BlendMesh> mesh = checkedCast<BlendMesh>(resource->createMesh(&stream, m_assets.resourceManager, nullSystem, nullptr));
	ASSERT_TRUE(mesh);
	Ref<BlendMesh::Instance> instance = mesh->createInstance();
	ASSERT_TRUE(instance);
	// The two buffers are the instance's alternating outputs. Both refuse, so the failure does not
	// depend on which one is used first.
	ASSERT_EQ(2u, nullSystem->vertexBuffers.size());
	for (korvane::test::FakeVertexBuffer* buffer : nullSystem->vertexBuffers)
		buffer->refuseLocks = true;

	Ref<render::RenderContext> context = new render::RenderContext(world::WorldContext::RenderContextHeapSize);
	m_worldRenderView->setTechnique(render::getParameterHandle(L"Default"));
	const std::vector<float> weights = { 1.0f };
	mesh->render(context, m_worldRenderView, Transform::identity(), instance, weights, 0.0f, nullptr);
	// Blending happens while the frame is built and succeeds. The lock is refused later, when the
	// context is rendered, and the draw is then left out.
	EXPECT_EQ(1u, instance->getBlendCount());
	Ref<korvane::test::RecordingRenderView> view = new korvane::test::RecordingRenderView();
	context->render(view, render::RqOpaque);
	EXPECT_TRUE(view->draws.empty());

	context->flush();
	for (korvane::test::FakeVertexBuffer* buffer : nullSystem->vertexBuffers)
		buffer->refuseLocks = false;
	// The weights have not changed, so this second blend comes from the failed upload alone.
	mesh->render(context, m_worldRenderView, Transform::identity(), instance, weights, 0.0f, nullptr);
	EXPECT_EQ(2u, instance->getBlendCount());
	context->render(view, render::RqOpaque);
	ASSERT_EQ(1u, view->draws.size());
	// The second blend went to the other buffer: the base quad moved right by one.
	const std::vector<uint8_t>& uploaded = nullSystem->vertexBuffers[1]->data;
	// The buffer holds raw bytes, so the first float is copied out. It is the x of the first
	// vertex: -0.25 + 1 * 1 = 0.75.
	float x0 = 0.0f;
	std::memcpy(&x0, uploaded.data(), sizeof(x0));
	EXPECT_EQ(0.75f, x0);
}

TEST_F(BlendMeshTest, LostOutputIsBlendedAgain)
{
	Ref<BlendMeshEntity> entity = buildMovingQuad();
	ASSERT_TRUE(entity);
	renderEntity(entity);
	expectMovedQuad(drawContext(m_worldContext->getRenderContext()));
	BlendMesh::Instance* instance = entity->getInstance();
	EXPECT_EQ(1u, instance->getBlendCount());

	// A lost device takes the dynamic output's content with it.
	d3d9::setDeviceLost(true);
	// Direct3D 9 reports a lost device from Present, so a whole frame is run while the device is
	// lost. Once it is back, handleMessages() has to succeed before anything is drawn again.
	ASSERT_TRUE(m_view->begin());
	m_view->end();
	m_view->present();
	d3d9::setDeviceLost(false);
	ASSERT_TRUE(m_renderSystem->handleMessages());
	EXPECT_FALSE(instance->getVertexBuffer(0)->isContentValid());

	// Removes the blocks of the earlier frame, which were already drawn once, before the new frame
	// is queued.
	m_worldContext->getRenderContext()->flush();
	renderEntity(entity);
	// The weights are unchanged: the lost content alone causes the second blend.
	EXPECT_EQ(2u, instance->getBlendCount());
	expectMovedQuad(drawContext(m_worldContext->getRenderContext()));
}

// A reloaded asset gets a new output and weights for its own targets, keeping those that fit.
TEST_F(BlendMeshTest, ReloadMakesANewInstance)
{
	MeshStreamWriter three;
	three.writeInt(3);
	for (int i = 0; i < 3; ++i)
		writeQuadMesh(three, 0.25f);
	const Guid guid = storeBlend(three.bytes());
	Ref<BlendMeshEntity> entity = buildBlendEntity(guid);
	ASSERT_TRUE(entity && entity->validate());
	entity->setBlendWeights({ 0.25f, 0.75f });
	// Holding a reference keeps the old instance alive, so a new one cannot get the same address
	// and the comparison below is meaningful.
	Ref<BlendMesh::Instance> before = entity->getInstance();

	MeshStreamWriter two;
	two.writeInt(2);
	for (int i = 0; i < 2; ++i)
		writeQuadMesh(two, 0.25f);
	{
		Ref<db::Instance> instance = m_assets.database->getInstance(guid);
		ASSERT_TRUE(instance && instance->checkout());
		Ref<IStream> stream = instance->writeData(L"Data");
		ASSERT_TRUE(stream);
		stream->write(two.bytes().data(), int64_t(two.bytes().size()));
		stream->close();
		ASSERT_TRUE(instance->commit());
	}
	m_assets.resourceManager->reload(guid, true);

	ASSERT_TRUE(entity->validate());
	EXPECT_NE(before, entity->getInstance());
	// One target is left, so 0.25 stays and 0.75 is dropped.
	EXPECT_EQ(std::vector<float>({ 0.25f }), entity->getBlendWeights());
}

TEST_F(BlendMeshTest, WeightsFitTheTargetCount)
{
	MeshStreamWriter writer;
	writer.writeInt(3);
	for (int i = 0; i < 3; ++i)
		writeQuadMesh(writer, 0.25f);
	Ref<BlendMeshEntity> entity = buildBlendEntity(storeBlend(writer.bytes()));
	ASSERT_TRUE(entity && entity->validate());

	// Weights beyond the two targets are dropped. A shorter list, as below, sets the first weights
	// and leaves the rest: 0.2 survives.
	entity->setBlendWeights({ 0.1f, 0.2f, 0.3f });
	EXPECT_EQ(std::vector<float>({ 0.1f, 0.2f }), entity->getBlendWeights());
	entity->setBlendWeights({ 0.7f });
	EXPECT_EQ(std::vector<float>({ 0.7f, 0.2f }), entity->getBlendWeights());
}

TEST_F(BlendMeshTest, DataThatDoesNotFitTheBaseFailsCreation)
{
	MeshStreamWriter mismatch;
	mismatch.writeInt(2);
	writeQuadMesh(mismatch, 0.25f);
	// Four vertices, as many as the quad has, so the layout is the difference that must be caught.
	writeMixedMesh(mismatch, mixedVertices(4, 1));

	MeshStreamWriter fewerVertices;
	fewerVertices.writeInt(2);
	writeQuadMesh(fewerVertices, 0.25f);
	{
		// Here the layout matches the base but there are three vertices against its four.
		const std::vector<float> three = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
		const std::vector<uint16_t> indices = { 0, 1, 2 };
		const render::Primitives primitives = indexedTriangles(1, 2);
		const float box[6] = { 0, 0, 0, 1, 1, 0 };
		fewerVertices.writeMesh(positionLayout(), toBytes(three), render::ItUInt16, toBytes(indices), { { L"Tri", primitives } }, box);
	}

	MeshStreamWriter twoMeshes;
	twoMeshes.writeInt(2);
	writeQuadMesh(twoMeshes, 0.25f);
	writeQuadMesh(twoMeshes, 0.25f);

	MeshStreamWriter zero;
	zero.writeInt(0);
	MeshStreamWriter negative;
	negative.writeInt(-3);
	// The count promises two meshes and the data ends after one.
	MeshStreamWriter missingMesh;
	missingMesh.writeInt(2);
	writeQuadMesh(missingMesh, 0.25f);

	// One set of faulty data and the log line its creation must leave.
	struct Case
	{
		std::vector<uint8_t> data;
		std::map<std::wstring, int32_t> targetMap;
		std::wstring line;
	};
	// twoMeshes has one target, so 0 is its single valid index, and both 1 and -1 are out of
	// range. The data { 1, 0 } is too short to hold the count and is reported like a count of
	// zero.
	const Case cases[] = {
		{ mismatch.bytes(), {}, L"Blend mesh create failed; blend target 0 does not match the base mesh" },
		{ fewerVertices.bytes(), {}, L"Blend mesh create failed; blend target 0 does not match the base mesh" },
		{ twoMeshes.bytes(), { { L"Open", 1 } }, L"Blend mesh create failed; target \"Open\" has no mesh" },
		{ twoMeshes.bytes(), { { L"Open", -1 } }, L"Blend mesh create failed; target \"Open\" has no mesh" },
		{ zero.bytes(), {}, L"Blend mesh create failed; no meshes" },
		{ { 1, 0 }, {}, L"Blend mesh create failed; no meshes" },
		{ negative.bytes(), {}, L"Blend mesh create failed; negative mesh count" },
		{ missingMesh.bytes(), {}, L"Blend mesh create failed; unable to read mesh" },
	};
	for (const Case& c : cases)
	{
		const Guid guid = storeBlend(c.data, c.targetMap);
		// A new capture for each case, started after the asset is stored, so a line from an
		// earlier case cannot satisfy this one.
		korvane::test::LogCapture capture;
		Ref<resource::IResourceHandle> handle = m_assets.resourceManager->bind(IMesh::getClassTypeInfo(), guid);
		// Either no handle or a handle without a mesh counts as failed creation.
		EXPECT_TRUE(!handle || !handle->get());
		const auto lines = capture.lines();
		EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), c.line)) << std::string(c.line.begin(), c.line.end());
		EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), std::wstring(L"Mesh factory failed; unable to create mesh")));
	}
}

}
}
