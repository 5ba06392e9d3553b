#pragma once

#include "Core/Math/Aabb.h"
#include "Core/Math/Transform.h"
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

class IMeshParameterCallback;

//! One render mesh drawn with one shader, its parts grouped by world technique.
class StaticMesh : public IMesh
{
	KORVANE_RTTI_CLASS;

public:
	StaticMesh(const Guid& shader, render::Mesh* renderMesh, MeshParts parts);

	~StaticMesh() override;

	//! Binds the shader through the manager; false when there is none.
	bool bindShader(resource::IResourceManager* resourceManager);

	Aabb getBoundingBox() const;

	//! One block per part of the view's technique; nothing without a shader or such parts.
	void render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView, const Transform& worldTransform,
		const Transform& worldTransformPrevious, float distance, float userParameter, IMeshParameterCallback* parameterCallback);

	render::Mesh* getRenderMesh() const { return m_renderMesh; }

	const MeshParts& getParts() const { return m_parts; }

private:
	resource::ResourceRef<render::Shader> m_shader;
	Ref<render::Mesh> m_renderMesh;
	MeshParts m_parts;
};

}
