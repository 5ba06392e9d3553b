#pragma once

#include "Render/Resource/MeshFactory.h"

namespace korvane::render
{
class IRenderSystem;
}

namespace korvane::render
{

//! Meshes whose buffers the render system makes: the meshes that are drawn.
class RenderMeshFactory : public MeshFactory
{
	KORVANE_RTTI_CLASS;

public:
	explicit RenderMeshFactory(IRenderSystem* renderSystem);

	Ref<Mesh> createMesh(const VertexElements& vertexElements, uint32_t vertexBufferSize, IndexType indexType,
		uint32_t indexBufferSize) const override;

private:
	Ref<IRenderSystem> m_renderSystem;
};

}
