/*
 * Checks how physics meshes and heightfields are read from binary streams and how their factories
 * create them from stored assets. The tests write bytes in memory, then either hand them straight
 * to read or store them as the data of a resource object in a test database and ask a factory for
 * the result. Corrupt input has to fail and log a single line, so each corrupt case runs with a
 * log capture of its own. Heightfield sampling is compared with blends worked out from the raw
 * samples.
 */
#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include "Core/Io/MemoryStream.h"
#include "Physics/Resources/Heightfield.h"
#include "Physics/Resources/HeightfieldFactory.h"
#include "Physics/Resources/HeightfieldResource.h"
#include "Physics/Resources/Mesh.h"
#include "Physics/Resources/MeshFactory.h"
#include "Physics/Resources/MeshResource.h"
#include "Common/LogCapture.h"
#include "PhysicsTestSupport.h"

using namespace korvane;
using namespace korvane::physics;

namespace
{

// The stream is given a pointer to the vector's bytes, so the vector has to stay alive while the
// stream is read. Calls such as read(streamOver(tetrahedron().bytes())) meet this, because
// temporaries live until the end of the full expression.
Ref<IStream> streamOver(const std::vector<uint8_t>& bytes)
{
	return new MemoryStream(const_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()), true, false);
}

//! A mesh stream: a unit tetrahedron, its four faces as shape triangles and as hull triangles.
test::ByteWriter tetrahedron(int32_t version = 2)
{
	test::ByteWriter w;
	// The header is the version, then the counts of vertices, shape triangles and hull triangles,
	// 16 bytes in all. With 16 bytes per vertex and 12 per triangle, vertices start at byte 16,
	// shape triangles at 80 and hull triangles at 128, and the stream ends at 176. The corruption
	// tests patch bytes at these offsets, so a change of layout has to be carried over there.
	w << version << int32_t(4) << int32_t(4) << int32_t(4);
	const float vertices[4][4] = { { 0, 0, 0, 1 }, { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, 0, 1, 1 } };
	for (const auto& v : vertices)
		w << v[0] << v[1] << v[2] << v[3];
	const uint32_t faces[4][3] = { { 0, 2, 1 }, { 0, 1, 3 }, { 0, 3, 2 }, { 1, 2, 3 } };
	// Both lists hold the same four faces, and their indices 0 to 3 cover the whole valid range
	// for four vertices.
	for (int pass = 0; pass < 2; ++pass)
	{
		for (const auto& f : faces)
			w << f[0] << f[1] << f[2];
	}
	return w;
}

}

TEST(PhysicsMeshReadTest, ReadsVerticesAndBothTriangleLists)
{
	Ref<Mesh> mesh = new Mesh();
	ASSERT_TRUE(mesh->read(streamOver(tetrahedron().bytes())));
	ASSERT_EQ(4u, mesh->getVertices().size());
	EXPECT_EQ(Vector4(0, 1, 0, 1), mesh->getVertices()[2]);
	ASSERT_EQ(4u, mesh->getShapeTriangles().size());
	ASSERT_EQ(4u, mesh->getHullTriangles().size());
	// The last index of the last hull face is also the last value in the stream, so a 3 here shows
	// that everything before it was consumed at the right offsets.
	EXPECT_EQ(3u, mesh->getHullTriangles()[3].indices[2]);
}

TEST(PhysicsMeshReadTest, OtherVersionsAreRefusedWholeAndLeaveTheMeshAlone)
{
	// The neighbours of version 2 on either side, so both an older and a newer stream are covered.
	for (int32_t version : { 1, 3 })
	{
		test::LogCapture errors;
		Ref<Mesh> mesh = new Mesh();
		EXPECT_FALSE(mesh->read(streamOver(tetrahedron(version).bytes())));
		EXPECT_EQ(0u, mesh->getVertices().size());
		EXPECT_EQ(1u, errors.lines().size());
	}
}

TEST(PhysicsMeshReadTest, VersionAloneIsAnEmptyMesh)
{
	Ref<Mesh> mesh = new Mesh();
	test::ByteWriter w;
	// The stream ends right after a complete version number. That counts as an empty mesh, while a
	// version cut short is an error, as the "short version" case below expects.
	w << int32_t(2);
	EXPECT_TRUE(mesh->read(streamOver(w.bytes())));
	EXPECT_EQ(0u, mesh->getVertices().size());
	EXPECT_TRUE(mesh->getShapeTriangles().empty());
	EXPECT_TRUE(mesh->getHullTriangles().empty());
}

TEST(PhysicsMeshReadTest, VerticesWithoutTriangles)
{
	test::ByteWriter w;
	// Two vertices and no triangles of either kind: a zero count is valid and nothing follows the
	// vertices.
	w << int32_t(2) << int32_t(2) << int32_t(0) << int32_t(0);
	w << 1.0f << 2.0f << 3.0f << 1.0f << 4.0f << 5.0f << 6.0f << 1.0f;
	Ref<Mesh> mesh = new Mesh();
	ASSERT_TRUE(mesh->read(streamOver(w.bytes())));
	ASSERT_EQ(2u, mesh->getVertices().size());
	EXPECT_EQ(Vector4(4, 5, 6, 1), mesh->getVertices()[1]);
}

TEST(PhysicsMeshReadTest, CorruptStreamsFailWithOneErrorLine)
{
	const std::vector<uint8_t> good = tetrahedron().bytes();
	struct Case
	{
		const char* name;
		std::vector<uint8_t> bytes;
	};
	std::vector<Case> cases;
	cases.push_back({ "empty", {} });
	// Two bytes where the version takes four.
	cases.push_back({ "short version", { 2, 0 } });
	// Only the final byte of 176 is gone, so the header, the vertices and the shape triangles are
	// complete and the failure comes at the very end.
	cases.push_back({ "truncated hull", std::vector<uint8_t>(good.begin(), good.end() - 1) });
	// 40 bytes are the 16 of the header and 24 of vertex data, which cuts the second vertex in
	// half.
	cases.push_back({ "truncated vertices", std::vector<uint8_t>(good.begin(), good.begin() + 40) });
	{
		std::vector<uint8_t> bytes = good;
		bytes[16 + 64] = 4; // first shape index names vertex 4 of 4
		cases.push_back({ "shape index past the vertices", bytes });
	}
	{
		std::vector<uint8_t> bytes = good;
		// Byte 175 is the high byte of the last index, which turns 3 into 0x80000003. Taken as a
		// signed number this is negative, so a signed comparison with the vertex count would let
		// it pass.
		bytes[16 + 64 + 48 + 47] = 0x80; // last hull index gets its top bit
		cases.push_back({ "hull index past the vertices", bytes });
	}
	{
		test::ByteWriter w;
		w << int32_t(2) << int32_t(-1) << int32_t(0) << int32_t(0);
		cases.push_back({ "negative count", w.bytes() });
	}
	{
		test::ByteWriter w;
		// 100000000 vertices of 16 bytes and as many triangles of 12 bytes come to 2.8 billion
		// bytes, more than a signed 32-bit size can hold. The counts have to be refused although
		// only 16 bytes are present.
		w << int32_t(2) << int32_t(100000000) << int32_t(100000000) << int32_t(0);
		cases.push_back({ "huge counts", w.bytes() });
	}
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		test::LogCapture errors;
		Ref<Mesh> mesh = new Mesh();
		EXPECT_FALSE(mesh->read(streamOver(c.bytes)));
		// A failed read must not leave partial data behind, even where the vertices themselves
		// were intact, as in the bad index cases.
		EXPECT_EQ(0u, mesh->getVertices().size());
		EXPECT_TRUE(mesh->getShapeTriangles().empty());
		ASSERT_EQ(1u, errors.lines().size());
		EXPECT_EQ(0u, errors.lines()[0].find(L"Reading physics mesh failed; "));
	}
}

TEST(PhysicsHeightfieldTest, SamplesBlendAndWrap)
{
	Heightfield heightfield(4, Vector4(8, 2, 8, 0));
	// Multiples of 1/16 are exact in binary floating point, and each sample differs from the
	// others, so a wrong row or column shows up.
	for (uint32_t i = 0; i < 16; ++i)
		heightfield.getHeights()[i] = 0.0625f * float(i);
	const float* h = heightfield.getHeights();
	// Height range 2, so world height = sample × 1.
	EXPECT_FLOAT_EQ(h[0], heightfield.getWorldHeight(-4, -4));
	// The grid spans -4 to 4 with four columns, so columns are 2 apart: x = -2 is column 1, and x
	// = -3 lies halfway between columns 0 and 1.
	EXPECT_FLOAT_EQ(h[1], heightfield.getWorldHeight(-2, -4));
	EXPECT_FLOAT_EQ((h[0] + h[1]) * 0.5f, heightfield.getWorldHeight(-3, -4));
	// x = 4 would be column 4, which wraps to column 0.
	EXPECT_FLOAT_EQ(h[0], heightfield.getWorldHeight(4, -4));
	// One step along the second coordinate moves a whole row of four samples, from h[0] to h[4].
	EXPECT_FLOAT_EQ(h[4], heightfield.getWorldHeight(-4, -2));
	// Between the last column and the wrapped first one.
	EXPECT_FLOAT_EQ((h[3] + h[0]) * 0.5f, heightfield.getWorldHeight(3, -4));
	// Far and non-finite positions answer a value of the grid instead of failing.
	EXPECT_TRUE(std::isfinite(heightfield.getWorldHeight(1e30f, -1e30f)));
}

TEST(PhysicsHeightfieldTest, ScaleIsHalfTheHeightRange)
{
	Heightfield heightfield(2, Vector4(2, 10, 2, 0));
	// With all samples equal, blending cannot change the value, so the position is arbitrary and
	// only the scale is tested: -1 × 10 / 2 = -5.
	std::fill(heightfield.getHeights(), heightfield.getHeights() + 4, -1.0f);
	EXPECT_FLOAT_EQ(-5.0f, heightfield.getWorldHeight(0.3f, -0.7f));
}

TEST(PhysicsHeightfieldTest, ShortStreamFails)
{
	test::LogCapture errors;
	Heightfield heightfield(4, Vector4(8, 2, 8, 0));
	test::ByteWriter w;
	// A 4 × 4 grid needs 16 samples; this stream is one short.
	for (int i = 0; i < 15; ++i)
		w << 1.0f;
	EXPECT_FALSE(heightfield.read(streamOver(w.bytes())));
	EXPECT_EQ(1u, errors.lines().size());
	// The sixteenth sample completes the data, and the same heightfield can be read again after
	// its failure.
	w << 0.5f;
	EXPECT_TRUE(heightfield.read(streamOver(w.bytes())));
	EXPECT_EQ(0.5f, heightfield.getHeights()[15]);
}

class PhysicsResourceFactoryTest : public testing::Test
{
protected:
	void SetUp() override { ASSERT_TRUE(m_assets.valid()); }

	// The grid size and the number of samples are set independently, so a test can store data that
	// doesn't fit the size. Zero samples with data gives an empty stream, while withData = false
	// passes no stream at all.
	Guid storeHeightfield(const std::wstring& path, uint32_t size, const Vector4& extent, uint32_t samples, bool withData = true)
	{
		Ref<HeightfieldResource> resource = new HeightfieldResource();
		resource->setSize(size);
		resource->setWorldExtent(extent);
		test::ByteWriter w;
		for (uint32_t i = 0; i < samples; ++i)
			w << float(i) * 0.01f;
		return m_assets.store(path, resource, withData ? &w.bytes() : nullptr);
	}

	test::TestDatabase m_assets{ "physics.compact" };
};

TEST_F(PhysicsResourceFactoryTest, MeshesComeFromTheirDataStream)
{
	const Guid good = m_assets.store(L"meshes/Good", new MeshResource(), &tetrahedron().bytes());
	const Guid noData = m_assets.store(L"meshes/NoData", new MeshResource());
	const Guid wrongObject = m_assets.store(L"meshes/Wrong", new HeightfieldResource(), &tetrahedron().bytes());
	test::ByteWriter badVersion;
	badVersion << int32_t(1);
	const Guid oldVersion = m_assets.store(L"meshes/Old", new MeshResource(), &badVersion.bytes());

	Ref<MeshFactory> factory = new MeshFactory(m_assets.database);
	EXPECT_TRUE(factory->isCacheable());
	EXPECT_EQ(1u, factory->getResourceTypes().count(&Mesh::getClassTypeInfo()));
	Ref<Mesh> mesh = checkedCast<Mesh>(factory->create(nullptr, Mesh::getClassTypeInfo(), good));
	ASSERT_TRUE(mesh);
	EXPECT_EQ(4u, mesh->getHullTriangles().size());

	EXPECT_FALSE(factory->create(nullptr, Mesh::getClassTypeInfo(), noData));
	EXPECT_FALSE(factory->create(nullptr, Mesh::getClassTypeInfo(), wrongObject));
	Guid unknown;
	// A new identifier that was never stored, so the database has no object for it.
	ASSERT_TRUE(unknown.create());
	EXPECT_FALSE(factory->create(nullptr, Mesh::getClassTypeInfo(), unknown));
	// The capture starts only here, so the failures above don't count towards the one line
	// expected for the wrong version.
	test::LogCapture errors;
	EXPECT_FALSE(factory->create(nullptr, Mesh::getClassTypeInfo(), oldVersion));
	EXPECT_EQ(1u, errors.lines().size());
}

TEST_F(PhysicsResourceFactoryTest, HeightfieldsComeFromTheirDataStream)
{
	const Guid good = storeHeightfield(L"heightfields/Good", 4, Vector4(8, 2, 8, 0), 16);
	const Guid noData = storeHeightfield(L"heightfields/NoData", 4, Vector4(8, 2, 8, 0), 0, false);
	Ref<HeightfieldFactory> factory = new HeightfieldFactory(m_assets.database);
	EXPECT_EQ(1u, factory->getResourceTypes().count(&Heightfield::getClassTypeInfo()));
	Ref<Heightfield> heightfield = checkedCast<Heightfield>(factory->create(nullptr, Heightfield::getClassTypeInfo(), good));
	ASSERT_TRUE(heightfield);
	EXPECT_EQ(4u, heightfield->getSize());
	EXPECT_EQ(Vector4(8, 2, 8, 0), heightfield->getWorldExtent());
	EXPECT_FLOAT_EQ(0.15f, heightfield->getHeights()[15]);
	EXPECT_FALSE(factory->create(nullptr, Heightfield::getClassTypeInfo(), noData));
}

TEST_F(PhysicsResourceFactoryTest, CorruptHeightfieldsFailWithOneErrorLine)
{
	struct Case
	{
		const wchar_t* path;
		uint32_t size;
		Vector4 extent;
		uint32_t samples;
	};
	// Each row breaks one rule. The 9 samples fit a size of 3, so only the size itself is wrong
	// there. The two large sizes are powers of two whose byte counts wrap: 32768 × 32768 × 4 is
	// 2^32, zero in 32 bits, and 0x80000000 squared × 4 is 2^64, zero in 64 bits. An empty stream
	// would then seem to be long enough. A zero width or an endless height would spoil the mapping
	// between world and grid.
	const Case cases[] = {
		{ L"bad/Zero", 0, Vector4(8, 2, 8, 0), 0 },
		{ L"bad/NotPowerOfTwo", 3, Vector4(8, 2, 8, 0), 9 },
		{ L"bad/TooLarge", 32768, Vector4(8, 2, 8, 0), 0 },
		{ L"bad/Huge", 0x80000000u, Vector4(8, 2, 8, 0), 0 },
		{ L"bad/Short", 4, Vector4(8, 2, 8, 0), 15 },
		{ L"bad/FlatExtent", 4, Vector4(0, 2, 8, 0), 16 },
		{ L"bad/EndlessHeight", 4, Vector4(8, std::numeric_limits<float>::infinity(), 8, 0), 16 },
	};
	Ref<HeightfieldFactory> factory = new HeightfieldFactory(m_assets.database);
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.size);
		const Guid guid = storeHeightfield(c.path, c.size, c.extent, c.samples);
		test::LogCapture errors;
		EXPECT_FALSE(factory->create(nullptr, Heightfield::getClassTypeInfo(), guid));
		EXPECT_EQ(1u, errors.lines().size());
	}
}
