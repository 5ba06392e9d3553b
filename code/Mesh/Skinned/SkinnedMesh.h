#pragma once

#include <map>
#include <string>
#include "Core/Math/Aabb.h"
#include "Core/Math/Matrix44.h"
#include "Core/Math/Transform.h"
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

class IMeshParameterCallback;

/*! A static mesh whose vertices are weighted to bones: each draw hands the shader the skinning
 * matrices, one per bone index, as "Bones".
 */
class SkinnedMesh : public IMesh
{
	KORVANE_RTTI_CLASS;

public:
	SkinnedMesh(const Guid& shader, render::Mesh* renderMesh, MeshParts parts, std::map<std::wstring, int32_t> boneMap);

	~SkinnedMesh() override;

	//! Binds the shader through the manager; false when there is none.
	bool bindShader(resource::IResourceManager* resourceManager);

	Aabb getBoundingBox() const;

	const std::map<std::wstring, int32_t>& getBoneMap() const { return m_boneMap; }

	//! The largest bone index plus one; the number of skinning matrices a pose needs.
	int32_t getBoneCount() const { return m_boneCount; }

	//! One block per part of the view's technique; nothing without a shader or such parts.
	void render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView, const Transform& worldTransform,
		const AlignedArray<Matrix44>& boneTransforms, float distance, IMeshParameterCallback* parameterCallback);

	render::Mesh* getRenderMesh() const { return m_renderMesh; }

private:
	resource::ResourceRef<render::Shader> m_shader;
	Ref<render::Mesh> m_renderMesh;
	MeshParts m_parts;
	std::map<std::wstring, int32_t> m_boneMap;
	int32_t m_boneCount = 0;
};

}
