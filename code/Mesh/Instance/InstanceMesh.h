#pragma once

#include "Core/Math/Aabb.h"
#include "Core/Memory/AlignedArray.h"
#include "Mesh/IMesh.h"
#include "Mesh/MeshResourcePart.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"

namespace korvane::render
{
class Mesh;
class RenderContext;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::world
{
class WorldRenderView;
}

namespace korvane::mesh
{

/*! Many copies of one small mesh with few draws: the geometry holds twenty copies, each tagged
 * with its copy number, and one block draws up to twenty instances, the shader placing copy c by
 * the vectors 2c (rotation) and 2c + 1 (position, user parameter) of "InstanceWorld".
 */
class InstanceMesh : public IMesh
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t MaxInstanceCount = 20;

	//! One visible instance: what the shader receives, then the sort distance.
	struct Instance
	{
		float rotation[4];
		float translation[3];
		float userParameter;
		float distance;
	};

	InstanceMesh(const Guid& shader, render::Mesh* renderMesh, MeshParts parts);

	~InstanceMesh() override;

	//! Binds the shader through the manager; false when there is none.
	bool bindShader(resource::IResourceManager* resourceManager);

	//! The box of one copy.
	Aabb getBoundingBox() const;

	//! Queues the instances in batches: opaque parts front to back, then the others back to front.
	void render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView, AlignedArray<Instance>& instances);

	render::Mesh* getRenderMesh() const { return m_renderMesh; }

private:
	resource::ResourceRef<render::Shader> m_shader;
	Ref<render::Mesh> m_renderMesh;
	MeshParts m_parts;
};

}
