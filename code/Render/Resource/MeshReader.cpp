#include "Render/Resource/MeshReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Core/Io/ReadExact.h"
#include "Core/Io/Reader.h"
#include "Core/Log/Log.h"
#include "Render/IndexBuffer.h"
#include "Render/Resource/Mesh.h"
#include "Render/Resource/MeshFactory.h"
#include "Render/Types.h"
#include "Render/VertexBuffer.h"

namespace korvane::render
{
namespace
{

constexpr int32_t MeshVersion = 3;
// More elements than a vertex declaration can hold.
constexpr int32_t MaxVertexElements = 64;
constexpr int32_t ElementBytes = 4 * 4;
// Primitive type, indexed flag, offset, count, minIndex and maxIndex after a part's name.
constexpr int32_t PartTailBytes = 4 + 1 + 4 * 4;
// The shortest part: an empty name's 0 unit and the tail.
constexpr int32_t MinPartBytes = 2 + PartTailBytes;
constexpr int32_t BoundingBoxBytes = 6 * 4;

Ref<Mesh> fail(const wchar_t* reason)
{
	log::error << L"Mesh read failed; " << reason << Endl;
	return nullptr;
}

// The bytes left of the stream, asked once and counted down as fields are read, so that a
// stream whose size costs a round trip to learn is asked only once.
class Budget
{
public:
	explicit Budget(IStream* stream) : m_left(std::max(stream->available(), 0)) {}

	//! Whether bytes more are there; nothing is taken.
	bool has(int64_t bytes) const { return bytes <= m_left; }

	//! Takes bytes; false (and nothing taken) when they are not there.
	bool take(int64_t bytes)
	{
		if (bytes > m_left)
			return false;
		m_left -= bytes;
		return true;
	}

private:
	int64_t m_left;
};

// Vertices (or indices) that count primitives of the type take.
int64_t verticesOf(PrimitiveType type, int32_t count)
{
	if (count == 0)
		return 0;
	switch (type)
	{
	case PtPoints:
		return count;
	case PtLineStrip:
		return int64_t(count) + 1;
	case PtLines:
		return int64_t(count) * 2;
	case PtTriangleStrip:
		return int64_t(count) + 2;
	default:
		return int64_t(count) * 3;
	}
}

// The part draws only vertices and indices the buffers hold.
bool partFits(const Primitives& primitives, int64_t vertexCount, int64_t indexCount)
{
	if (primitives.type < PtPoints || primitives.type > PtTriangles || primitives.offset < 0 || primitives.count < 0)
		return false;
	const int64_t end = int64_t(primitives.offset) + verticesOf(primitives.type, primitives.count);
	if (!primitives.indexed)
		return end <= vertexCount;
	return end <= indexCount && primitives.minIndex >= 0 && primitives.minIndex <= primitives.maxIndex &&
		primitives.maxIndex <= vertexCount;
}

// Every index an indexed part draws names a vertex of the buffer; the part already fits the indices.
bool indicesFit(const Primitives& primitives, const std::vector<uint8_t>& indices, IndexType indexType, int64_t vertexCount)
{
	const size_t first = size_t(primitives.offset);
	const size_t end = first + size_t(verticesOf(primitives.type, primitives.count));
	for (size_t i = first; i < end; ++i)
	{
		uint32_t index = 0;
		if (indexType == ItUInt32)
			std::memcpy(&index, &indices[i * 4], 4);
		else
		{
			uint16_t narrow = 0;
			std::memcpy(&narrow, &indices[i * 2], 2);
			index = narrow;
		}
		if (int64_t(index) >= vertexCount)
			return false;
	}
	return true;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.MeshReader", MeshReader, Object)

MeshReader::MeshReader(MeshFactory* factory) : m_factory(factory)
{
}

Ref<Mesh> MeshReader::read(IStream* stream) const
{
	if (!stream)
		return fail(L"no stream");
	Reader reader(stream);

	Budget budget(stream);
	int32_t version = 0;
	if (!budget.take(4))
		return fail(L"the stream ends before its version");
	reader >> version;
	if (version != MeshVersion)
		return nullptr;

	int32_t elementCount = 0;
	if (!budget.take(4))
		return fail(L"the stream ends within its header");
	reader >> elementCount;
	if (elementCount < 0 || elementCount > MaxVertexElements)
		return fail(L"vertex element count out of range");
	if (!budget.take(int64_t(elementCount) * ElementBytes + 3 * 4))
		return fail(L"the stream ends within its header");

	VertexElements elements;
	elements.reserve(size_t(elementCount));
	for (int32_t i = 0; i < elementCount; ++i)
	{
		int32_t usage = 0;
		int32_t type = 0;
		uint32_t offset = 0;
		uint32_t index = 0;
		reader >> usage >> type >> offset >> index;
		if (usage < DuPosition || usage > DuCustom || type < DtFloat1 || type > DtHalf4)
			return fail(L"a vertex element has an unknown usage or type");
		elements.push_back(VertexElement(DataUsage(usage), DataType(type), offset, index));
	}

	int32_t vertexBufferSize = 0;
	int32_t indexType = 0;
	int32_t indexBufferSize = 0;
	reader >> vertexBufferSize >> indexType >> indexBufferSize;
	if (vertexBufferSize < 0 || indexBufferSize < 0)
		return fail(L"negative buffer size");
	if (indexType != ItUInt16 && indexType != ItUInt32)
		return fail(L"unknown index type");
	// The buffers, then at least the part count and the bounding box.
	if (!budget.take(int64_t(vertexBufferSize) + indexBufferSize) || !budget.has(4 + BoundingBoxBytes))
		return fail(L"the stream is too short for its buffers");

	Ref<Mesh> mesh = m_factory->createMesh(elements, uint32_t(vertexBufferSize), IndexType(indexType), uint32_t(indexBufferSize));
	if (!mesh)
		return nullptr;

	if (vertexBufferSize != 0)
	{
		Ref<VertexBuffer> vertexBuffer = mesh->getVertexBuffer();
		void* vertices = vertexBuffer ? vertexBuffer->lock() : nullptr;
		if (!vertices)
			return nullptr;
		const bool read = readExact(stream, vertices, vertexBufferSize);
		vertexBuffer->unlock();
		if (!read)
			return fail(L"vertex data ends early");
	}

	// Kept until the parts are read, which say what indices are drawn; a device buffer cannot be read back.
	std::vector<uint8_t> indices(size_t(indexBufferSize), 0);
	if (indexBufferSize != 0)
	{
		Ref<IndexBuffer> indexBuffer = mesh->getIndexBuffer();
		void* locked = indexBuffer ? indexBuffer->lock() : nullptr;
		if (!locked)
			return nullptr;
		const bool read = readExact(stream, indices.data(), indexBufferSize);
		if (read)
			std::memcpy(locked, indices.data(), indices.size());
		indexBuffer->unlock();
		if (!read)
			return fail(L"index data ends early");
	}

	int32_t partCount = 0;
	budget.take(4);
	reader >> partCount;
	if (partCount < 0 || !budget.has(int64_t(partCount) * MinPartBytes + BoundingBoxBytes))
		return fail(L"part count out of range");

	const uint32_t vertexSize = getVertexSize(elements);
	const int64_t vertexCount = vertexSize != 0 ? vertexBufferSize / vertexSize : 0;
	const int64_t indexCount = indexBufferSize / (indexType == ItUInt32 ? 4 : 2);
	std::vector<Mesh::Part> parts(static_cast<size_t>(partCount));
	for (Mesh::Part& part : parts)
	{
		reader.readString(part.name);
		// Counted with its terminating unit: a name that ran to the end of the stream leaves too little.
		if (!budget.take((int64_t(part.name.size()) + 1) * 2) || !budget.take(PartTailBytes))
			return fail(L"a part ends early");
		int32_t type = 0;
		reader >> type >> part.primitives.indexed >> part.primitives.offset >> part.primitives.count >> part.primitives.minIndex >>
			part.primitives.maxIndex;
		part.primitives.type = PrimitiveType(type);
		if (!partFits(part.primitives, vertexCount, indexCount))
			return fail(L"a part draws outside its buffers");
		if (part.primitives.indexed && !indicesFit(part.primitives, indices, IndexType(indexType), vertexCount))
			return fail(L"a part's indices name vertices the mesh does not have");
	}
	mesh->setParts(parts);

	if (!budget.take(BoundingBoxBytes))
		return fail(L"the stream ends before the bounding box");
	float bounds[6] = {};
	for (float& bound : bounds)
		reader >> bound;
	mesh->setBoundingBox(Aabb(Vector4(bounds[0], bounds[1], bounds[2], 0.0f), Vector4(bounds[3], bounds[4], bounds[5], 0.0f)));
	return mesh;
}

}
