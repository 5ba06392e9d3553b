/*
 * Builds a mesh from buffers that the render system allocates: the vertex buffer first, then the
 * index buffer, and the mesh object only once both requests have succeeded. A size of 0 is no
 * failure: that buffer is not requested and the mesh gets a null reference in its place.
 */
#include "Render/Resource/RenderMeshFactory.h"

#include "Render/IRenderSystem.h"
#include "Render/IndexBuffer.h"
#include "Render/Resource/Mesh.h"
#include "Render/VertexBuffer.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.RenderMeshFactory", RenderMeshFactory, MeshFactory)

RenderMeshFactory::RenderMeshFactory(IRenderSystem* renderSystem) : m_renderSystem(renderSystem)
{
}

Ref<Mesh> RenderMeshFactory::createMesh(const VertexElements& vertexElements, uint32_t vertexBufferSize, IndexType indexType,
	uint32_t indexBufferSize) const
{
	Ref<VertexBuffer> vertexBuffer;
	if (vertexBufferSize != 0)
	{
		vertexBuffer = m_renderSystem->createVertexBuffer(vertexElements, vertexBufferSize, false);
		if (!vertexBuffer)
			return nullptr;
	}

	Ref<IndexBuffer> indexBuffer;
	if (indexBufferSize != 0)
	{
		indexBuffer = m_renderSystem->createIndexBuffer(indexType, indexBufferSize, false);
		if (!indexBuffer)
			return nullptr;
	}

	Ref<Mesh> mesh = new Mesh();
	mesh->setVertexElements(vertexElements);
	mesh->setVertexBuffer(vertexBuffer);
	mesh->setIndexBuffer(indexBuffer);
	return mesh;
}

}
