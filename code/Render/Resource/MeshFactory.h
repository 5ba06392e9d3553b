#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Render/Types.h"

namespace korvane::render
{
class Mesh;
}

namespace korvane::render
{

//! Where the mesh reader gets its meshes and their buffers from.
class MeshFactory : public Object
{
	KORVANE_RTTI_CLASS;

public:
	/*! An empty mesh with the layout, a vertex buffer of vertexBufferSize bytes and an index
	 * buffer of indexBufferSize bytes (no buffer for a size of 0); null on failure.
	 */
	virtual Ref<Mesh> createMesh(const VertexElements& vertexElements, uint32_t vertexBufferSize, IndexType indexType,
		uint32_t indexBufferSize) const = 0;
};

}
