/*
 * Builds a mesh whose buffers are plain objects in system memory, so no render system is involved
 * and createMesh has no null return. A buffer is made and attached only for a size other than 0.
 */
#include "Render/Resource/SystemMeshFactory.h"

#include "Render/Resource/Mesh.h"
#include "Render/Resource/SystemIndexBuffer.h"
#include "Render/Resource/SystemVertexBuffer.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.SystemMeshFactory", SystemMeshFactory, MeshFactory)

Ref<Mesh> SystemMeshFactory::createMesh(const VertexElements& vertexElements, uint32_t vertexBufferSize, IndexType indexType,
	uint32_t indexBufferSize) const
{
	Ref<Mesh> mesh = new Mesh();
	mesh->setVertexElements(vertexElements);
	if (vertexBufferSize != 0)
		mesh->setVertexBuffer(Ref<VertexBuffer>(new SystemVertexBuffer(vertexBufferSize)));
	if (indexBufferSize != 0)
		mesh->setIndexBuffer(Ref<IndexBuffer>(new SystemIndexBuffer(indexType, indexBufferSize)));
	return mesh;
}

}
