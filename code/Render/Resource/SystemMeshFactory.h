#pragma once

#include "Render/Resource/MeshFactory.h"

namespace korvane::render
{

/*! Meshes whose buffers stay in system memory, for vertex and index data the program reads or
 * rewrites itself before anything is drawn.
 */
class SystemMeshFactory : public MeshFactory
{
	KORVANE_RTTI_CLASS;

public:
	Ref<Mesh> createMesh(const VertexElements& vertexElements, uint32_t vertexBufferSize, IndexType indexType,
		uint32_t indexBufferSize) const override;
};

}
