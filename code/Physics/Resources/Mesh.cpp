/*
 * Reads collision geometry from a binary stream and checks it before a mesh takes it over. The
 * order is fixed: version, three counts, vertices, shape triangles, hull triangles. Both triangle
 * lists index the same vertices.
 */
#include <limits>
#include "Core/Io/IStream.h"
#include "Core/Io/ReadExact.h"
#include "Core/Log/Log.h"
#include "Physics/Resources/Mesh.h"
#include "Physics/Resources/MeshResource.h"

namespace korvane::physics
{
namespace
{

constexpr int32_t Version = 2;

// Whole arrays are read straight into memory, so padding in either type would shift everything
// after it.
static_assert(sizeof(Vector4) == 16 && sizeof(Mesh::Triangle) == 12, "the stream's layout is the memory layout");

//! Missing bytes count as 0, as older readers did.
int32_t readCount(IStream* stream)
{
	int32_t count = 0;
	if (!readExact(stream, &count, sizeof(count)))
		return 0;
	return count;
}

bool fail(const wchar_t* reason)
{
	log::error << L"Reading physics mesh failed; " << reason << Endl;
	return false;
}

bool readTriangles(IStream* stream, int32_t count, uint32_t vertexCount, std::vector<Mesh::Triangle>& outTriangles)
{
	outTriangles.resize(size_t(count));
	if (count > 0 && !readExact(stream, outTriangles.data(), count * int32_t(sizeof(Mesh::Triangle))))
		return fail(L"stream ends before its triangles");
	for (const Mesh::Triangle& triangle : outTriangles)
	{
		for (uint32_t index : triangle.indices)
		{
			// The indices are unsigned, so this one test covers them all: with 3 vertices, 2
			// passes and 3 is refused.
			if (index >= vertexCount)
				return fail(L"triangle names a vertex past the vertex count");
		}
	}
	return true;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.Mesh", Mesh, Object)

Mesh::Mesh() = default;

Mesh::~Mesh() = default;

bool Mesh::read(IStream* stream)
{
	int32_t version = 0;
	if (!stream || !readExact(stream, &version, sizeof(version)))
		return fail(L"no version");
	// Only an exact match is accepted, since the layout of the rest depends on it.
	if (version != Version)
		return fail(L"unknown version");

	const int32_t vertexCount = readCount(stream);
	const int32_t shapeCount = readCount(stream);
	const int32_t hullCount = readCount(stream);
	// These limits keep each array's byte count within int32_t, the type the reads below compute
	// it in: at most 134217727 vertices of 16 bytes.
	constexpr int32_t MaxVertices = std::numeric_limits<int32_t>::max() / int32_t(sizeof(Vector4));
	constexpr int32_t MaxTriangles = std::numeric_limits<int32_t>::max() / int32_t(sizeof(Triangle));
	if (vertexCount < 0 || shapeCount < 0 || hullCount < 0 || vertexCount > MaxVertices || shapeCount > MaxTriangles || hullCount > MaxTriangles)
		return fail(L"count out of range");

	// A seekable stream knows its length, so corrupt counts are refused before anything is allocated.
	const int64_t needed = int64_t(vertexCount) * int64_t(sizeof(Vector4)) + (int64_t(shapeCount) + hullCount) * int64_t(sizeof(Triangle));
	// For example, 3 vertices, 1 shape triangle and no hull need 48 + 12 = 60 bytes. A stream that
	// cannot seek skips this test and fails in the reads instead.
	if (stream->canSeek() && int64_t(stream->available()) < needed)
		return fail(L"stream holds fewer bytes than its counts need");

	AlignedArray<Vector4> vertices;
	vertices.resize(uint32_t(vertexCount));
	// A resize that fell short shows in the size, and must be caught before the read writes to the
	// array.
	if (vertices.size() != uint32_t(vertexCount))
		return fail(L"out of memory");
	if (vertexCount > 0 && !readExact(stream, vertices.begin(), vertexCount * int32_t(sizeof(Vector4))))
		return fail(L"stream ends before its vertices");

	std::vector<Triangle> shapeTriangles;
	std::vector<Triangle> hullTriangles;
	if (!readTriangles(stream, shapeCount, uint32_t(vertexCount), shapeTriangles))
		return false;
	if (!readTriangles(stream, hullCount, uint32_t(vertexCount), hullTriangles))
		return false;

	// The members change only after every check has passed, so a failed read keeps the old
	// geometry.
	m_vertices = std::move(vertices);
	m_shapeTriangles = std::move(shapeTriangles);
	m_hullTriangles = std::move(hullTriangles);
	return true;
}

}

namespace korvane::resource
{

const TypeInfo& AssetType<physics::Mesh>::getTypeInfo()
{
	return physics::MeshResource::getClassTypeInfo();
}

}
