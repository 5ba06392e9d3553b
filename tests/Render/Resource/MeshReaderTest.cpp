/*
 * Feeds mesh streams built from a MeshSpec to the mesh reader and checks the mesh, the stream
 * position and the logged lines. Most tests start from one small quad, change a field or some
 * bytes, and read the result into system memory buffers. A stream of another version gives no mesh
 * and no log line, while a damaged stream of the current version gives no mesh and exactly one.
 * The last test takes the whole path: a mesh stored in the database is read into device buffers,
 * drawn through a render context and compared pixel by pixel.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Math/Random.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/Resource/Mesh.h"
#include "Render/Resource/MeshReader.h"
#include "Render/Resource/RenderMeshFactory.h"
#include "Render/Resource/Shader.h"
#include "Render/Resource/SystemMeshFactory.h"
#include "../Dx9/RenderFixture.h"
#include "ContentDatabase.h"
#include "MeshStream.h"

namespace korvane::render::test
{
namespace
{

// Consecutive byte values make a shifted or truncated copy visible. The cast wraps after 255, so
// any size works; sequence(8, 9) gives the bytes 9 to 16.
std::string sequence(size_t size, uint8_t first)
{
	std::string bytes;
	for (size_t i = 0; i < size; ++i)
		bytes.push_back(char(uint8_t(first + i)));
	return bytes;
}

//! Bytes of 16-bit (or 32-bit) indices.
std::string indexBytes(const std::vector<uint32_t>& indices, bool wide = false)
{
	// Values above 0xFFFF need the wide form, since two bytes cannot hold them.
	korvane::test::ByteWriter bytes;
	for (uint32_t index : indices)
		bytes.put(index, wide ? 4 : 2);
	return bytes.string();
}

//! Four vertices of 20 bytes (position and a texture coordinate), six 16-bit indices, two parts.
MeshSpec quadSpec()
{
	MeshSpec spec;
	// The texture coordinate starts at 12 and takes 8 bytes, so a vertex has 20 bytes and the 80
	// bytes below make four vertices.
	spec.elements = { VertexElement(DuPosition, DtFloat3, 0, 0), VertexElement(DuCustom, DtFloat2, 12, 1) };
	spec.vertices = sequence(80, 1);
	spec.indices = indexBytes({ 0, 1, 2, 2, 1, 3 });
	// Both parts reach exactly to the end of their data: two triangles use all six indices, and
	// three points from vertex 1 use vertices 1 to 3. Raising an offset or a count by one is
	// therefore enough to leave the buffers. The upper index bound of 4 equals the vertex count,
	// although the largest index is 3.
	spec.parts = { { L"Top", PtTriangles, true, 0, 2, 0, 4 }, { L"P\x00e9", PtPoints, false, 1, 3, 0, 0 } };
	return spec;
}

// The bytes are copied into a local block that is gone on return, so the mesh must own its data
// for the later content checks. The position is reported even when no mesh was read, which lets a
// test see how far the reader got.
Ref<Mesh> readMesh(const std::string& bytes, int32_t* outPosition = nullptr)
{
	std::vector<char> block(bytes.begin(), bytes.end());
	Ref<MemoryStream> stream = new MemoryStream(block.data(), int32_t(block.size()), true, false);
	Ref<MeshReader> reader = new MeshReader(Ref<MeshFactory>(new SystemMeshFactory()));
	Ref<Mesh> mesh = reader->read(stream);
	if (outPosition)
		*outPosition = stream->tell();
	return mesh;
}

// Copies the whole buffer while it is locked. The buffer must exist and allow a full lock, because
// the pointer is used without a check.
std::string contents(VertexBuffer* buffer)
{
	const void* data = buffer->lock();
	std::string bytes(static_cast<const char*>(data), buffer->getBufferSize());
	buffer->unlock();
	return bytes;
}

// Gives raw bytes whatever the index width, so the result compares directly with indexBytes().
std::string contents(IndexBuffer* buffer)
{
	const void* data = buffer->lock();
	std::string bytes(static_cast<const char*>(data), buffer->getBufferSize());
	buffer->unlock();
	return bytes;
}

TEST(MeshReaderTest, ReadsEveryFieldAndTheWholeStream)
{
	const MeshSpec spec = quadSpec();
	const std::string bytes = spec.bytes();
	int32_t position = 0;
	Ref<Mesh> mesh = readMesh(bytes, &position);
	ASSERT_TRUE(mesh);
	// Reading must end exactly at the end of the stream, with nothing left over.
	EXPECT_EQ(position, int32_t(bytes.size()));
	EXPECT_EQ(mesh->getVertexElements(), spec.elements);
	ASSERT_TRUE(mesh->getVertexBuffer() && mesh->getIndexBuffer());
	EXPECT_EQ(contents(mesh->getVertexBuffer()), spec.vertices);
	EXPECT_EQ(mesh->getIndexBuffer()->getIndexType(), ItUInt16);
	EXPECT_EQ(contents(mesh->getIndexBuffer()), spec.indices);

	ASSERT_EQ(mesh->getParts().size(), 2u);
	const Mesh::Part& top = mesh->getParts()[0];
	EXPECT_EQ(top.name, L"Top");
	// The count is in primitives, not indices: 2 triangles stand for 6 indices.
	EXPECT_TRUE(top.primitives.type == PtTriangles && top.primitives.indexed && top.primitives.offset == 0 && top.primitives.count == 2 &&
		top.primitives.minIndex == 0 && top.primitives.maxIndex == 4);
	const Mesh::Part& points = mesh->getParts()[1];
	EXPECT_EQ(points.name, L"P\x00e9");
	EXPECT_TRUE(points.primitives.type == PtPoints && !points.primitives.indexed && points.primitives.offset == 1 && points.primitives.count == 3);

	const Aabb& box = mesh->getBoundingBox();
	// The box comes from the stream and is not computed from the vertices: quadSpec() sets none,
	// so these are the MeshSpec defaults.
	EXPECT_TRUE(box.mn.x == -1.0f && box.mn.y == -2.0f && box.mn.z == -3.0f && box.mn.w == 0.0f);
	EXPECT_TRUE(box.mx.x == 4.0f && box.mx.y == 5.0f && box.mx.z == 6.0f && box.mx.w == 0.0f);
}

TEST(MeshReaderTest, OtherVersionsGiveNoMeshSilentlyAndReadOnlyTheirVersion)
{
	for (const int32_t version : { 2, 4 })
	{
		SCOPED_TRACE(version);
		MeshSpec spec = quadSpec();
		spec.version = version;
		korvane::test::LogCapture errors;
		int32_t position = 0;
		EXPECT_FALSE(readMesh(spec.bytes(), &position));
		// Only the four bytes of the version are consumed, as nothing behind an unknown version
		// can be interpreted.
		EXPECT_EQ(position, 4);
		EXPECT_TRUE(errors.lines().empty());
	}
}

TEST(MeshReaderTest, EmptyBuffersAndNoPartsAreLeftOut)
{
	MeshSpec spec;
	spec.elements = { VertexElement(DuPosition, DtFloat3, 0, 0) };
	spec.indexType = ItUInt32;
	// Eight bytes make two 32-bit indices. Their values are far too large for a mesh without
	// vertices, but no part draws them, so they are accepted.
	spec.indices = sequence(8, 9);
	const std::string bytes = spec.bytes();
	int32_t position = 0;
	Ref<Mesh> mesh = readMesh(bytes, &position);
	ASSERT_TRUE(mesh);
	EXPECT_EQ(position, int32_t(bytes.size()));
	// A size of zero gives a null buffer rather than an empty one, so users of a mesh must test
	// for it.
	EXPECT_FALSE(mesh->getVertexBuffer());
	ASSERT_TRUE(mesh->getIndexBuffer());
	EXPECT_EQ(mesh->getIndexBuffer()->getIndexType(), ItUInt32);
	EXPECT_EQ(contents(mesh->getIndexBuffer()), spec.indices);
	EXPECT_TRUE(mesh->getParts().empty());
	EXPECT_EQ(mesh->getBoundingBox().mx.z, 6.0f);
}

TEST(MeshReaderTest, SystemBuffersStartZeroAndOfferOnlyWholeLocks)
{
	// Sizes are in bytes: 64 is four vertices of 16 bytes, and 6 is three 16-bit indices.
	Ref<Mesh> mesh = SystemMeshFactory().createMesh({ VertexElement(DuPosition, DtFloat4, 0, 0) }, 64, ItUInt16, 6);
	ASSERT_TRUE(mesh && mesh->getVertexBuffer() && mesh->getIndexBuffer());
	// A lock of part of the buffer answers null, so there is nothing to unlock before the full
	// lock on the next line.
	EXPECT_EQ(mesh->getVertexBuffer()->lock(0, 1), nullptr);
	EXPECT_EQ(contents(mesh->getVertexBuffer()), std::string(64, '\0'));
	EXPECT_EQ(contents(mesh->getIndexBuffer()), std::string(6, '\0'));
	EXPECT_TRUE(mesh->getParts().empty());
	EXPECT_TRUE(mesh->getBoundingBox().empty());
	EXPECT_FALSE(SystemMeshFactory().createMesh({}, 0, ItUInt16, 0)->getVertexBuffer());
}

TEST(MeshReaderTest, InconsistentStreamsAreRefusedWithAReason)
{
	struct Case
	{
		const char* name;
		// A plain function pointer, so the lambdas in the table cannot capture anything.
		void (*damage)(MeshSpec&);
		const wchar_t* message;
	};
	// Each row breaks the quad in one way and names the exact line expected. The last row uses
	// 0x10000 because its lower 16 bits are zero: a check that looked at only two bytes would take
	// it for vertex 0 and let it pass.
	const Case cases[] = {
		{ "usage 6", [](MeshSpec& s) { s.elements[0].usage = DataUsage(6); }, L"Mesh read failed; a vertex element has an unknown usage or type" },
		{ "type 12", [](MeshSpec& s) { s.elements[1].type = DataType(12); }, L"Mesh read failed; a vertex element has an unknown usage or type" },
		{ "65 elements", [](MeshSpec& s) { s.elements.resize(65); }, L"Mesh read failed; vertex element count out of range" },
		{ "index type 2", [](MeshSpec& s) { s.indexType = 2; }, L"Mesh read failed; unknown index type" },
		{ "primitive 5", [](MeshSpec& s) { s.parts[1].type = 5; }, L"Mesh read failed; a part draws outside its buffers" },
		// Four vertices: points 1 to 4 would reach vertex 5.
		{ "points past the end", [](MeshSpec& s) { s.parts[1].count = 4; }, L"Mesh read failed; a part draws outside its buffers" },
		// Six indices: two triangles from index 1 would need seven.
		{ "indices past the end", [](MeshSpec& s) { s.parts[0].offset = 1; }, L"Mesh read failed; a part draws outside its buffers" },
		{ "vertex range past the end", [](MeshSpec& s) { s.parts[0].maxIndex = 5; }, L"Mesh read failed; a part draws outside its buffers" },
		{ "negative count", [](MeshSpec& s) { s.parts[0].count = -1; }, L"Mesh read failed; a part draws outside its buffers" },
		// Four vertices: index 4 names none of them, wherever it stands in the part.
		{ "index of a fifth vertex", [](MeshSpec& s) { s.indices = indexBytes({ 0, 1, 2, 2, 1, 4 }); },
			L"Mesh read failed; a part's indices name vertices the mesh does not have" },
		{ "first index too large", [](MeshSpec& s) { s.indices = indexBytes({ 0xFFFF, 1, 2, 2, 1, 3 }); },
			L"Mesh read failed; a part's indices name vertices the mesh does not have" },
		{ "32-bit index too large", [](MeshSpec& s) { s.indexType = ItUInt32; s.indices = indexBytes({ 0, 1, 2, 2, 1, 0x10000 }, true); },
			L"Mesh read failed; a part's indices name vertices the mesh does not have" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		MeshSpec spec = quadSpec();
		c.damage(spec);
		korvane::test::LogCapture errors;
		EXPECT_FALSE(readMesh(spec.bytes()));
		// Comparing the whole list checks the text and also that nothing else was logged.
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ c.message });
	}
}

// Only the indices a part draws must name vertices; the rest of the buffer is the asset's own business.
TEST(MeshReaderTest, IndicesNoPartDrawsAreNotChecked)
{
	MeshSpec spec = quadSpec();
	// The part draws the first six indices; 0xFFFF and 7 come after them and must survive
	// unchanged in the buffer.
	spec.indices = indexBytes({ 0, 1, 2, 2, 1, 3, 0xFFFF, 7 });
	korvane::test::LogCapture errors;
	Ref<Mesh> mesh = readMesh(spec.bytes());
	ASSERT_TRUE(mesh);
	EXPECT_EQ(contents(mesh->getIndexBuffer()), spec.indices);
	EXPECT_TRUE(errors.lines().empty());
}

TEST(MeshReaderTest, SizesBeyondTheStreamAreRefusedBeforeAllocating)
{
	struct Case
	{
		const char* name;
		// Byte position of the 32-bit field to overwrite. The part count follows 8 bytes of
		// header, 32 of elements, 12 of buffer fields, 80 of vertices and 12 of indices, which
		// makes 144.
		size_t at;
		uint32_t value;
	};
	// Field offsets in the quad's stream: 8 + 2 × 16 = 40 is the vertex buffer size, 48 the index buffer size, 144 the part count.
	const Case cases[] = {
		{ "vertex size", 40, 0x7FFFFFF0u },
		{ "negative vertex size", 40, 0xFFFFFFFFu },
		{ "index size", 48, 0x10000000u },
		{ "element count", 4, 0x7FFFFFFFu },
		{ "part count", 8 + 32 + 12 + 80 + 12, 0x01000000u },
		{ "negative part count", 8 + 32 + 12 + 80 + 12, 0x80000000u },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string bytes = quadSpec().bytes();
		// Only the claimed size changes while the stream keeps its length, so a claim such as
		// 0x7FFFFFF0 cannot be met. Read as signed, 0xFFFFFFFF is -1, which covers negative sizes.
		korvane::test::patchLe(bytes, c.at, c.value, 4);
		korvane::test::LogCapture errors;
		EXPECT_FALSE(readMesh(bytes));
		EXPECT_EQ(errors.lines().size(), 1u);
	}
}

TEST(MeshReaderTest, DamagedStreamsFailWithAnErrorLine)
{
	const std::string whole = quadSpec().bytes();
	// The complete stream must be readable, otherwise the failures of its shortened copies would
	// prove nothing.
	ASSERT_TRUE(readMesh(whole));
	std::vector<std::string> streams;
	// Every proper prefix, from no bytes at all to one byte short. A stream too short to hold its
	// version must also log an error, unlike one with another version.
	for (size_t length = 0; length < whole.size(); ++length)
		streams.push_back(whole.substr(0, length));
	Random random;
	for (int i = 0; i < 200; ++i)
	{
		// The random bytes follow a valid version 3, since any other version would be turned away
		// silently and miss the expected error line. The explicit length keeps the zero bytes of
		// the literal.
		std::string bytes("\x03\x00\x00\x00", 4);
		const uint32_t length = random.next() % 200;
		for (uint32_t j = 0; j < length; ++j)
			bytes.push_back(char(random.next()));
		streams.push_back(bytes);
	}
	for (size_t i = 0; i < streams.size(); ++i)
	{
		// Below the size of the whole stream, the traced number is the length of the prefix;
		// higher numbers are random streams.
		SCOPED_TRACE(i);
		korvane::test::LogCapture errors;
		EXPECT_FALSE(readMesh(streams[i]));
		EXPECT_EQ(errors.lines().size(), 1u);
	}
}

// A mesh stored in the database, read onto the device and drawn through a render context.
class RenderMeshTest : public RenderFixture
{
};

TEST_F(RenderMeshTest, MeshFromTheDatabaseDrawsThroughARenderBlock)
{
	// The fixture's layout: position and a three-component texture coordinate; a quad over the
	// whole target as two indexed triangles.
	MeshSpec spec;
	// The elements must describe the fixture's Vertex struct, because the vertices below are
	// stored as its raw bytes.
	spec.elements = vertexLayout();
	Vertex vertices[4];
	writeQuad(vertices, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
	spec.vertices.assign(reinterpret_cast<const char*>(vertices), sizeof(vertices));
	// The two triangles share the edge between vertices 1 and 2 and together cover the quad.
	const uint16_t indices[6] = { 0, 1, 2, 2, 1, 3 };
	spec.indices.assign(reinterpret_cast<const char*>(indices), sizeof(indices));
	spec.parts = { { L"Quad", PtTriangles, true, 0, 2, 0, 4 } };

	ContentDatabase content;
	// Stored without an object: the mesh lives entirely in the "Data" stream, which is opened by
	// that name below.
	const Guid guid = content.add(nullptr, spec.bytes());
	ASSERT_TRUE(guid.isValid());
	Ref<db::Instance> instance = content.get()->getInstance(guid);
	ASSERT_TRUE(instance);
	Ref<IStream> stream = instance->readData(L"Data");
	ASSERT_TRUE(stream);
	// The same reader as in the other tests; only the factory differs, and it decides that the
	// buffers are made by the render system.
	Ref<MeshReader> reader = new MeshReader(Ref<MeshFactory>(new RenderMeshFactory(m_renderSystem)));
	Ref<Mesh> mesh = reader->read(stream);
	stream->close();
	ASSERT_TRUE(mesh);

	Ref<Shader> shader = new Shader();
	const int32_t technique = getParameterHandle(L"RenderMeshTest.Default");
	shader->addTechnique(technique).combinations.push_back({ 0, createProgram(ColorPixelShader, 1) });
	shader->setTechnique(technique);

	Ref<RenderTargetSet> set = createTargetSet(64, 64, TfR8G8B8A8);
	ASSERT_TRUE(set);
	// The blocks below come from this context and are not deleted here; flush() is called only
	// after render() has used them.
	Ref<RenderContext> context = new RenderContext(4096);
	auto* begin = context->allocBlock<TargetBeginRenderBlock>();
	begin->renderTargetSet = set;
	auto* clear = context->allocBlock<TargetClearRenderBlock>();
	clear->clearMask = ClearColor;
	auto* parameters = context->allocBlock<ProgramParameters>();
	// The parameter is set between the begin and end calls, and the block is finished before the
	// draw block refers to it.
	parameters->beginParameters(context);
	parameters->setVectorParameter(getParameterHandle(L"Color"), Vector4(0.0f, 1.0f, 0.0f, 1.0f));
	parameters->endParameters(context);
	const Mesh::Part& part = mesh->getParts()[0];
	auto* draw = context->allocBlock<IndexedRenderBlock>();
	// The shader, the mesh and the target set are held by local references until after render(),
	// so what the blocks refer to stays alive.
	draw->shader = shader;
	draw->programParams = parameters;
	draw->vertexBuffer = mesh->getVertexBuffer();
	draw->indexBuffer = mesh->getIndexBuffer();
	draw->primitive = part.primitives.type;
	draw->offset = part.primitives.offset;
	draw->count = part.primitives.count;
	draw->minIndex = part.primitives.minIndex;
	draw->maxIndex = part.primitives.maxIndex;
	auto* end = context->allocBlock<TargetEndRenderBlock>();
	// The order matters: the target is opened and cleared before the quad is drawn, and closed
	// last. The parameters are not queued themselves; the draw block leads to them.
	for (RenderBlock* block : std::vector<RenderBlock*>{ begin, clear, draw, end })
		context->draw(RqOverlay, block);

	ASSERT_TRUE(m_view->begin());
	// Must name the queue the blocks were put in, and runs between begin() and end() of the view.
	context->render(m_view, RqOverlay);
	m_view->end();
	m_view->present();
	context->flush();
	// The quad covers the whole target, so the clear colour, which is not set above, cannot show
	// in the result.
	expectEveryPixel(readTarget(set), 0x00, 0xFF, 0x00, 0xFF);
}

}
}
