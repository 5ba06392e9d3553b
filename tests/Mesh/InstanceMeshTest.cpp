/*
 * Checks meshes that draw many instances in one call. The source mesh holds one copy whose
 * vertices carry a copy number; creation replicates it twenty times, and the shader uses the
 * number to pick a rotation and a position from an array of 40 registers. Entities are first
 * collected through the world context, and the flush then queues them in blocks of up to twenty,
 * so the queues mean something only after renderPass. Results are read from queue counts, recorded
 * primitive counts and pixels, and the replication itself from the buffers of a system-memory
 * mesh.
 */
#include <algorithm>
#include <cmath>
#include "Common/LogCapture.h"
#include "Common/RenderFakes.h"
#include "Core/Io/MemoryStream.h"
#include "Mesh/Instance/InstanceMesh.h"
#include "Mesh/Instance/InstanceMeshEntity.h"
#include "Mesh/Instance/InstanceMeshResource.h"
#include "Mesh/MeshAssets.h"
#include "Mesh/MeshFixture.h"
#include "Render/IndexBuffer.h"
#include "Render/Resource/Mesh.h"
#include "Render/Resource/SystemMeshFactory.h"

namespace korvane::mesh::test
{
namespace
{

//! System-memory meshes, counted.
class CountingMeshFactory : public render::SystemMeshFactory
{
public:
	// Counts the call before handing it on, so an attempt that fails is counted as well.
	Ref<render::Mesh> createMesh(const render::VertexElements& vertexElements, uint32_t vertexBufferSize, render::IndexType indexType,
		uint32_t indexBufferSize) const override
	{
		++created;
		return SystemMeshFactory::createMesh(vertexElements, vertexBufferSize, indexType, indexBufferSize);
	}

	// Mutable because createMesh is const in the base class.
	mutable int created = 0;
};

render::VertexElements copyLayout()
{
	// Three floats of position, then one float at byte 12 with usage index 1, which the shader
	// reads as TEXCOORD1. A vertex is thus 16 bytes or four floats, a stride the tests below use
	// when they index vertex data.
	return { render::VertexElement(render::DuPosition, render::DtFloat3, 0, 0), render::VertexElement(render::DuCustom, render::DtFloat1, 12, 1) };
}

// A rectangle of half sizes hx, hy around the origin in the plane z = 0.5, copy number 0.
std::vector<uint8_t> rectangleBytes(float hx, float hy)
{
	// The fourth float of each vertex is the copy number. It is 0 throughout the source;
	// replication has to write the number of each copy.
	const std::vector<float> vertices = { -hx, hy, 0.5f, 0, hx, hy, 0.5f, 0, -hx, -hy, 0.5f, 0, hx, -hy, 0.5f, 0 };
	const std::vector<uint16_t> indices = { 0, 1, 2, 2, 1, 3 };
	const render::Primitives primitives = indexedTriangles(2, 3);
	const float box[6] = { -hx, -hy, 0.5f, hx, hy, 0.5f };
	MeshStreamWriter writer;
	writer.writeMesh(copyLayout(), toBytes(vertices), render::ItUInt16, toBytes(indices), { { L"Rect", primitives } }, box);
	return writer.bytes();
}

// Copy c is placed by InstanceWorld[2c] (rotation quaternion) and [2c + 1] (position).
const char* InstanceVertexShader = R"(
float4x4 View : register(c4);
float4x4 Projection : register(c8);
float4 InstanceWorld[40] : register(c12);
float4 main(float3 p : POSITION0, float copy : TEXCOORD1) : POSITION0
{
	int i = (int)(copy + 0.5);
	float4 q = InstanceWorld[i * 2];
	float3 t = InstanceWorld[i * 2 + 1].xyz;
	float3 r = p + 2.0 * cross(q.xyz, cross(q.xyz, p) + q.w * p);
	return mul(Projection, mul(View, float4(r + t, 1.0)));
}
)";

class InstanceMeshTest : public MeshFixture
{
protected:
	void SetUp() override
	{
		MeshFixture::SetUp();
		// A fatal failure inside the base SetUp returns only from that function, so without this
		// check the shader would be added to a fixture that is not set up.
		if (HasFatalFailure())
			return;
		// The numbers are the first register and the register count, and they must match the
		// declarations in the shader source. Twenty copies with two registers each make the 40 of
		// InstanceWorld.
		m_shader = addShader(L"Test", InstanceVertexShader, { { L"View", 4, 4 }, { L"Projection", 8, 4 }, { L"InstanceWorld", 12, 40 } });
	}

	Guid storeInstance(const MeshResourceParts& parts, const std::vector<uint8_t>& data)
	{
		Ref<InstanceMeshResource> resource = new InstanceMeshResource();
		resource->setShader(m_shader);
		resource->getParts() = parts;
		// The counter gives each stored resource a name of its own, so one test can store several.
		return m_assets.store(L"Instance" + std::to_wstring(++m_count), resource, &data);
	}

	//! Collects the entities through the world context, then flushes it.
	void renderPass(const RefArray<world::Entity>& entities)
	{
		// The technique is set before collecting and stays the same up to the flush, so both steps
		// work on the same one.
		m_worldRenderView->setTechnique(render::getParameterHandle(L"Default"));
		for (world::Entity* entity : entities)
			m_worldContext->render(m_worldRenderView, entity);
		m_worldContext->flush(m_worldRenderView);
	}

	Guid m_shader;
	int m_count = 0;
};

// 45 instances on a 9 × 5 grid; odd columns turned a quarter about z, so their rectangles stand upright.
TEST_F(InstanceMeshTest, FortyFiveInstancesDrawInThreeBlocks)
{
	// A flat rectangle reaches 0.09 sideways and an upright one 0.04. Neighbours in a row always
	// differ and stand 0.2 apart, so 0.13 is used up and no rectangle covers the centre or the
	// probes of another.
	const Guid mesh = storeInstance(partsFor({ L"Default" }), rectangleBytes(0.09f, 0.04f));
	const Quaternion upright = Quaternion::fromAxisAngle(Vector4(0, 0, 1, 0), float(M_PI) / 2.0f);
	RefArray<world::Entity> entities;
	std::vector<Vector4> centers;
	for (int row = 0; row < 5; ++row)
	{
		for (int column = 0; column < 9; ++column)
		{
			const Vector4 center(-0.8f + 0.2f * float(column), -0.6f + 0.3f * float(row), 0.0f, 0.0f);
			Ref<world::Entity> entity = buildEntity(mesh, Transform(center, column % 2 ? upright : Quaternion::identity()));
			ASSERT_TRUE(checkedCast<InstanceMeshEntity>(entity));
			entities.push_back(entity);
			centers.push_back(center);
		}
	}
	renderPass(entities);

	render::RenderContext* renderContext = m_worldContext->getRenderContext();
	// 45 instances fill two blocks of 20 and leave 5 for the third.
	EXPECT_EQ(3u, renderContext->getQueuedCount(render::RqOpaque));
	EXPECT_EQ(0u, renderContext->getQueuedCount(render::RqAlphaBlend));

	Ref<korvane::test::RecordingRenderView> recorder = new korvane::test::RecordingRenderView();
	// The recorder only notes the draws. The queue is not flushed, so drawContext below can draw
	// the same blocks on the device.
	renderContext->render(recorder, render::RqOpaque);
	ASSERT_EQ(3u, recorder->draws.size());
	int32_t counts[3];
	for (int i = 0; i < 3; ++i)
		counts[i] = recorder->draws[i].count;
	// Sorted because the order of opaque blocks is not part of what this test fixes.
	std::sort(counts, counts + 3);
	// Each instance has two triangles: the 5 left over give 10 and a full block of 20 gives 40.
	EXPECT_EQ(10, counts[0]);
	EXPECT_EQ(40, counts[1]);
	EXPECT_EQ(40, counts[2]);

	const std::vector<uint8_t> pixels = drawContext(renderContext);
	ASSERT_FALSE(pixels.empty());
	for (size_t i = 0; i < centers.size(); ++i)
	{
		const Vector4& c = centers[i];
		// Entities were added row by row with nine to a row, so i % 9 is the column. Instance 10,
		// for example, is column 1 of row 1 and stands upright.
		const bool turned = (i % 9) % 2 == 1;
		EXPECT_EQ(255, red(pixels, pixelX(c.x), pixelY(c.y))) << "instance " << i;
		// Pixels sample at their upper-left corner (Direct3D 9's pixel centres): the probes below sample
		// between 0.044 and 0.075 from the centre, inside the rectangle along its long side only.
		EXPECT_EQ(turned ? 0 : 255, red(pixels, pixelX(c.x + 0.075f), pixelY(c.y))) << "instance " << i;
		EXPECT_EQ(turned ? 255 : 0, red(pixels, pixelX(c.x), pixelY(c.y - 0.075f))) << "instance " << i;
	}
	// Being drawn as part of a block must end the first-render state of each single entity, not
	// just of the one that starts the block.
	for (world::Entity* entity : entities)
		EXPECT_FALSE(checkedCast<MeshEntity>(entity)->isFirst());
}

// Row vectors: an instance is placed by its transform first, then by the view. The view here turns
// a quarter about z and then moves down by two, which brings an instance at x = 2 to the centre;
// the other order would leave it at (2, −2), off screen.
TEST_F(InstanceMeshTest, CullsWithTransformThenView)
{
	const Guid mesh = storeInstance(partsFor({ L"Default" }), rectangleBytes(0.09f, 0.04f));
	Matrix44 view = Quaternion::fromAxisAngle(Vector4(0, 0, 1, 0), float(M_PI) / 2.0f).toMatrix44();
	// With row vectors the fourth row holds the translation, so it acts after the rotation in the
	// upper rows: (2, 0, 0) turns to (0, 2, 0) and then moves to the origin.
	view.setRow(3, Vector4(0, -2, 0, 1));
	m_worldRenderView->setView(view);
	RefArray<world::Entity> entities;
	entities.push_back(buildEntity(mesh, Transform(Vector4(2, 0, 0, 0), Quaternion::identity())));
	renderPass(entities);
	// The queue count tests the culling and the pixel below tests the placing in the shader. Both
	// have to use the same order of transform and view.
	EXPECT_EQ(1u, m_worldContext->getRenderContext()->getQueuedCount(render::RqOpaque));

	const std::vector<uint8_t> pixels = drawContext(m_worldContext->getRenderContext());
	ASSERT_FALSE(pixels.empty());
	EXPECT_EQ(255, red(pixels, pixelX(0.0f), pixelY(0.0f)));
}

TEST_F(InstanceMeshTest, AlphaPartsGoBackToFront)
{
	// The false marks the parts as not opaque, which sends them to the alpha-blend queue.
	const Guid mesh = storeInstance(partsFor({ L"Default" }, false), rectangleBytes(0.06f, 0.02f));
	RefArray<world::Entity> entities;
	for (int i = 0; i < 25; ++i)
		entities.push_back(buildEntity(mesh, Transform(Vector4(0.02f * float(i) - 0.25f, 0, 0, 0), Quaternion::identity())));
	// One instance off screen stays uncollected.
	Ref<world::Entity> outside = buildEntity(mesh, Transform(Vector4(5, 0, 0, 0), Quaternion::identity()));
	entities.push_back(outside);
	renderPass(entities);

	render::RenderContext* renderContext = m_worldContext->getRenderContext();
	EXPECT_EQ(0u, renderContext->getQueuedCount(render::RqOpaque));
	EXPECT_EQ(2u, renderContext->getQueuedCount(render::RqAlphaBlend));
	// An entity that was culled has not been rendered, so it is still before its first render.
	EXPECT_TRUE(checkedCast<MeshEntity>(outside.ptr())->isFirst());

	Ref<korvane::test::RecordingRenderView> recorder = new korvane::test::RecordingRenderView();
	renderContext->render(recorder, render::RqAlphaBlend);
	ASSERT_EQ(2u, recorder->draws.size());
	// Farthest first: the first batch holds the 20 farthest instances.
	EXPECT_EQ(40, recorder->draws[0].count);
	// The 5 remaining instances give 10 triangles. If the one off screen had been collected, it
	// would be 12. The draws are not sorted here, because their order is what is being tested.
	EXPECT_EQ(10, recorder->draws[1].count);
}

TEST_F(InstanceMeshTest, TechniqueWithoutPartsQueuesNothing)
{
	// The mesh has parts for Shadow only, while renderPass draws with Default, so the instance is
	// collected but finds nothing to draw.
	const Guid mesh = storeInstance(partsFor({ L"Shadow" }), rectangleBytes(0.06f, 0.02f));
	RefArray<world::Entity> entities;
	entities.push_back(buildEntity(mesh));
	renderPass(entities);
	EXPECT_EQ(0u, m_worldContext->getRenderContext()->getQueuedCount(render::RqOpaque));
	// The collection was discarded: the next pass of the shadow technique starts empty.
	m_worldRenderView->setTechnique(render::getParameterHandle(L"Shadow"));
	// This flush follows no new collecting. Had the instance from the Default pass been kept, it
	// would be drawn now, since Shadow does have a part.
	m_worldContext->flush(m_worldRenderView);
	EXPECT_EQ(0u, m_worldContext->getRenderContext()->getQueuedCount(render::RqOpaque));
}

TEST_F(InstanceMeshTest, RefusesSourcesItCannotReplicate)
{
	const std::vector<float> vertices = { -1, 1, 0.5f, 0, 1, 1, 0.5f, 0, -1, -1, 0.5f, 0, 1, -1, 0.5f, 0 };
	const std::vector<uint16_t> shortIndices = { 0, 1, 2, 2, 1, 3 };
	const std::vector<uint32_t> wideIndices = { 0, 1, 2, 2, 1, 3 };
	const float box[6] = { -1, -1, 0.5f, 1, 1, 0.5f };
	render::Primitives triangles;
	triangles.indexed = true;
	triangles.count = 2;
	triangles.maxIndex = 3;
	render::Primitives strip = triangles;
	strip.type = render::PtTriangleStrip;
	render::Primitives beyond = triangles;
	// Three triangles need nine indices and the buffer holds six.
	beyond.count = 3;
	// The float is in its usual place, but with usage index 0 instead of 1, so position in the
	// vertex alone does not make it the copy number.
	const render::VertexElements noCopy = { render::VertexElement(render::DuPosition, render::DtFloat3, 0, 0),
		render::VertexElement(render::DuCustom, render::DtFloat1, 12, 0) };
	// Here the usage index is right and the type is not: four bytes instead of a float.
	const render::VertexElements byteCopy = { render::VertexElement(render::DuPosition, render::DtFloat3, 0, 0),
		render::VertexElement(render::DuCustom, render::DtByte4, 12, 1) };

	struct Case
	{
		render::VertexElements layout;
		render::IndexType indexType;
		std::vector<uint8_t> indices;
		render::Primitives primitives;
		std::wstring line;
		//! The render-mesh part the resource's one part draws.
		uint32_t meshPart = 0;
	};
	const Case cases[] = {
		{ noCopy, render::ItUInt16, toBytes(shortIndices), triangles, L"Instance mesh create failed; mesh has no float copy-number element" },
		{ byteCopy, render::ItUInt16, toBytes(shortIndices), triangles, L"Instance mesh create failed; mesh has no float copy-number element" },
		{ copyLayout(), render::ItUInt32, toBytes(wideIndices), triangles, L"Instance mesh create failed; mesh must have 16-bit indices" },
		{ copyLayout(), render::ItUInt16, toBytes(shortIndices), strip, L"Instance mesh create failed; parts must be indexed triangle lists" },
		// The reader refuses this one already.
		{ copyLayout(), render::ItUInt16, toBytes(shortIndices), beyond, L"Instance mesh create failed; unable to read mesh" },
		{ copyLayout(), render::ItUInt16, toBytes(shortIndices), triangles, L"Instance mesh create failed; part index out of range", 1 },
	};
	for (const Case& c : cases)
	{
		MeshStreamWriter writer;
		writer.writeMesh(c.layout, toBytes(vertices), c.indexType, c.indices, { { L"Part", c.primitives } }, box);
		const std::vector<uint8_t> data = writer.bytes();
		Ref<InstanceMeshResource> resource = new InstanceMeshResource();
		resource->setShader(m_shader);
		resource->getParts()[L"Default"].push_back({ L"Test", c.meshPart, true });
		// The stream takes a writable pointer, hence the cast; it is opened for reading only, so
		// the bytes stay as they are.
		Ref<MemoryStream> stream = new MemoryStream(const_cast<uint8_t*>(data.data()), int32_t(data.size()), true, false);
		Ref<CountingMeshFactory> meshFactory = new CountingMeshFactory();
		// Has to exist before createMesh, or the reason for the refusal would not be captured.
		korvane::test::LogCapture capture;
		EXPECT_FALSE(resource->createMesh(stream, m_assets.resourceManager, m_renderSystem, meshFactory));
		const auto lines = capture.lines();
		// The line is searched for among all that were logged, because the mesh reader may add
		// lines of its own.
		EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), c.line)) << std::string(c.line.begin(), c.line.end());
		// Refused before the twenty copies were made.
		EXPECT_EQ(0, meshFactory->created) << std::string(c.line.begin(), c.line.end());
	}
}

// Replication read back from system memory: index width, copied indices, part ranges.
TEST_F(InstanceMeshTest, ReplicatesTwentyCopies)
{
	struct Case
	{
		uint32_t vertexCount;
		render::IndexType indexType;
	};
	// The two sizes lie on either side of the 16-bit limit. 20 · 3276 = 65520 vertices have 65519
	// as their highest index, which fits; 20 · 3277 = 65540 vertices reach 65539, which is above
	// 65535, so the indices must become 32 bits wide.
	const Case cases[] = { { 3276, render::ItUInt16 }, { 3277, render::ItUInt32 } };
	for (const Case& c : cases)
	{
		std::vector<float> vertices(size_t(c.vertexCount) * 4, 0.0f);
		for (uint32_t v = 0; v < c.vertexCount; ++v)
			vertices[v * 4] = float(v);
		// The list includes the last vertex, which gives the largest index after copying, and ends
		// in falling order, so sorted or rearranged indices would be noticed.
		const std::vector<uint16_t> indices = { 0, 1, 2, uint16_t(c.vertexCount - 1), 5, 4 };
		const render::Primitives primitives = indexedTriangles(2, int32_t(c.vertexCount - 1));
		const float box[6] = { 0, 0, 0, 1, 1, 1 };
		MeshStreamWriter writer;
		writer.writeMesh(copyLayout(), toBytes(vertices), render::ItUInt16, toBytes(indices), { { L"Part", primitives } }, box);
		const std::vector<uint8_t> data = writer.bytes();

		Ref<InstanceMeshResource> resource = new InstanceMeshResource();
		resource->setShader(m_shader);
		resource->getParts() = partsFor({ L"Default" });
		Ref<MemoryStream> stream = new MemoryStream(const_cast<uint8_t*>(data.data()), int32_t(data.size()), true, false);
		// A system-memory mesh lets the test lock the buffers and read back what was written.
		Ref<render::SystemMeshFactory> systemFactory = new render::SystemMeshFactory();
		Ref<InstanceMesh> mesh = checkedCast<InstanceMesh>(resource->createMesh(stream, m_assets.resourceManager, m_renderSystem, systemFactory));
		ASSERT_TRUE(mesh) << c.vertexCount;

		render::Mesh* renderMesh = mesh->getRenderMesh();
		ASSERT_EQ(c.indexType, renderMesh->getIndexBuffer()->getIndexType());
		ASSERT_EQ(1u, renderMesh->getParts().size());
		const render::Primitives& part = renderMesh->getParts()[0].primitives;
		// The part still describes one copy, from index 0 with two triangles. A block draw
		// multiplies the count by its number of instances.
		EXPECT_EQ(0, part.offset);
		EXPECT_EQ(2, part.count);
		EXPECT_EQ(0, part.minIndex);
		// Unlike the count, the index range covers all twenty copies: 3275 + 19 · 3276 = 65519 for
		// the smaller mesh.
		EXPECT_EQ(int32_t(c.vertexCount - 1 + 19 * c.vertexCount), part.maxIndex);

		const void* indexData = renderMesh->getIndexBuffer()->lock();
		ASSERT_TRUE(indexData);
		for (uint32_t copy = 0; copy < 20; ++copy)
		{
			for (uint32_t i = 0; i < 6; ++i)
			{
				// The indices of one copy lie together and the copies follow in order, so a block
				// of n instances can draw the first 6n indices. Five instances use 30 of them, or
				// 10 triangles.
				const uint32_t at = copy * 6 + i;
				const uint32_t value = c.indexType == render::ItUInt16 ? static_cast<const uint16_t*>(indexData)[at]
																	   : static_cast<const uint32_t*>(indexData)[at];
				// Each copy's indices are shifted by the vertices before it. With 3276 vertices,
				// index 3 of copy 2 stands at place 15 and is 3275 + 6552 = 9827.
				ASSERT_EQ(uint32_t(indices[i]) + copy * c.vertexCount, value) << "copy " << copy;
			}
		}
		renderMesh->getIndexBuffer()->unlock();

		const auto* vertexData = static_cast<const float*>(renderMesh->getVertexBuffer()->lock());
		ASSERT_TRUE(vertexData);
		for (uint32_t copy = 0; copy < 20; ++copy)
		{
			// Copies of the vertex data follow one another in whole blocks, four floats per
			// vertex; copy 1 of the smaller mesh starts at float 13104.
			const float* first = vertexData + size_t(copy) * c.vertexCount * 4;
			EXPECT_EQ(0.0f, first[0]);
			// The copy number is rewritten per copy while x keeps its source value. The first and
			// the last vertex are both checked, so a copy that was filled only in part would show.
			EXPECT_EQ(float(copy), first[3]);
			EXPECT_EQ(float(c.vertexCount - 1), first[(c.vertexCount - 1) * 4]);
			EXPECT_EQ(float(copy), first[(c.vertexCount - 1) * 4 + 3]);
		}
		renderMesh->getVertexBuffer()->unlock();
	}
}

}
}
