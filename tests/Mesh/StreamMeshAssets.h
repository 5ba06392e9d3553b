#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Mesh/MeshAssets.h"
#include "Mesh/MeshStreamWriter.h"
#include "Mesh/Stream/StreamMeshResource.h"
#include "Render/Resource/SystemMeshFactory.h"

namespace korvane::mesh::test
{

//! Counts the meshes it makes: one for every frame the mesh reader reads.
class CountingMeshFactory : public render::SystemMeshFactory
{
public:
	Ref<render::Mesh> createMesh(const render::VertexElements& vertexElements, uint32_t vertexBufferSize, render::IndexType indexType,
		uint32_t indexBufferSize) const override
	{
		++made;
		return SystemMeshFactory::createMesh(vertexElements, vertexBufferSize, indexType, indexBufferSize);
	}

	mutable int made = 0;
};

/*! A flip-book of six frames. Frame f is a quad of half size 0.1 around x = -0.75 + 0.3f, y = 0,
 * with the part "Body"; frames 0 to 2 also have a part "Lid", drawing the same quad, which
 * frame 1 lists first. Every part of frame f starts at index 6f (the index buffer repeats the
 * quad's six indices f + 1 times), so a draw's offset tells which frame it came from. The frames
 * lie in the data behind a few bytes that are not a mesh, with more such bytes between them.
 */
struct FlipBook
{
	std::vector<uint8_t> data;
	std::vector<uint32_t> offsets;
	//! Where each frame's mesh ends.
	std::vector<uint32_t> ends;

	static constexpr int FrameCount = 6;

	static float frameX(int frame) { return -0.75f + 0.3f * float(frame); }
};

inline FlipBook flipBook()
{
	FlipBook book;
	korvane::test::ByteWriter junk;
	for (int i = 0; i < 7; ++i)
		junk << uint8_t(0xEE);
	book.data = junk.bytes();
	for (int frame = 0; frame < FlipBook::FrameCount; ++frame)
	{
		const float x = FlipBook::frameX(frame), h = 0.1f;
		const std::vector<float> vertices = { x - h, h, 0.5f, x + h, h, 0.5f, x - h, -h, 0.5f, x + h, -h, 0.5f };
		std::vector<uint16_t> indices;
		for (int copy = 0; copy <= frame; ++copy)
			indices.insert(indices.end(), { 0, 1, 2, 2, 1, 3 });
		render::Primitives primitives = indexedTriangles(2, 3);
		primitives.offset = 6 * frame;
		std::vector<StreamPart> parts = { { L"Lid", primitives }, { L"Body", primitives } };
		if (frame == 1)
			std::swap(parts[0], parts[1]);
		if (frame > 2)
			parts.erase(parts.begin());
		const float box[6] = { x - h, -h, 0.5f, x + h, h, 0.5f };
		MeshStreamWriter writer;
		writer.writeMesh(positionLayout(), toBytes(vertices), render::ItUInt16, toBytes(indices), parts, box);
		book.offsets.push_back(uint32_t(book.data.size()));
		book.data.insert(book.data.end(), writer.bytes().begin(), writer.bytes().end());
		book.ends.push_back(uint32_t(book.data.size()));
		book.data.insert(book.data.end(), size_t(frame + 1), uint8_t(0xDD));
	}
	return book;
}

//! A resource over the flip-book: "Default" draws "Lid" then "Body" with the technique "Test", opaque.
inline Ref<StreamMeshResource> flipBookResource(const Guid& shader, const FlipBook& book)
{
	Ref<StreamMeshResource> resource = new StreamMeshResource();
	resource->setShader(shader);
	resource->getFrameOffsets() = book.offsets;
	resource->setBoundingBox(Aabb(Vector4(-1, -1, 0, 0), Vector4(1, 1, 1, 0)));
	resource->getParts()[L"Default"] = { { L"Test", L"Lid", true }, { L"Test", L"Body", true } };
	return resource;
}

}
