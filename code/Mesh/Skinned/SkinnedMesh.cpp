/*
 * Draws a skinned render mesh by queueing blocks for the parts filed under the view's technique.
 * The constructor derives the bone count from the bone map, and bindShader has to succeed before
 * render queues anything. The matrices come from the caller on each draw; the mesh keeps no pose
 * of its own.
 */
#include <algorithm>
#include "Mesh/IMeshParameterCallback.h"
#include "Mesh/MeshPartBlocks.h"
#include "Mesh/Skinned/SkinnedMesh.h"
#include "Render/ParameterHandle.h"
#include "Resource/IResourceManager.h"
#include "World/WorldRenderView.h"

namespace korvane::mesh
{
namespace
{

// Resolved by the first construction; the registry hands out the same handle ever after.
int32_t handleBones()
{
	static const int32_t handle = render::getParameterHandle(L"Bones");
	return handle;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.SkinnedMesh", SkinnedMesh, IMesh)

SkinnedMesh::SkinnedMesh(const Guid& shader, render::Mesh* renderMesh, MeshParts parts, std::map<std::wstring, int32_t> boneMap)
:	m_shader(shader)
,	m_renderMesh(renderMesh)
,	m_parts(std::move(parts))
,	m_boneMap(std::move(boneMap))
{
	handleBones();
	// Starting at -1 makes an empty map give a count of 0. Indices may have gaps: 0, 2 and 5 give
	// 6, not 3.
	int32_t largest = -1;
	for (const auto& [name, index] : m_boneMap)
		largest = std::max(largest, index);
	m_boneCount = largest + 1;
}

SkinnedMesh::~SkinnedMesh() = default;

bool SkinnedMesh::bindShader(resource::IResourceManager* resourceManager)
{
	return resourceManager && resourceManager->bind(m_shader) && m_shader.validate();
}

Aabb SkinnedMesh::getBoundingBox() const
{
	return m_renderMesh->getBoundingBox();
}

void SkinnedMesh::render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView, const Transform& worldTransform,
	const AlignedArray<Matrix44>& boneTransforms, float distance, IMeshParameterCallback* parameterCallback)
{
	if (!m_shader.validate())
		return;
	auto it = m_parts.find(worldRenderView->getTechnique());
	if (it == m_parts.end())
		return;

	const Matrix44 world = worldTransform.toMatrix44();
	const Aabb& box = m_renderMesh->getBoundingBox();
	// The lambda captures locals by reference, so it must not be run after this method returns.
	queuePartBlocks(renderContext, m_shader.get(), m_renderMesh, m_renderMesh->getVertexBuffer(), it->second, distance,
		[&](render::ProgramParameters* programParams) {
			worldRenderView->setObjectProgramParameters(programParams, world, world, box);
			if (parameterCallback)
				parameterCallback->setParameters(programParams);
			// Set after the callback, so the pose passed in has the last word on "Bones"; an empty
			// array leaves the parameter untouched.
			if (boneTransforms.size() > 0)
				programParams->setMatrixArrayParameter(handleBones(), boneTransforms.begin(), int32_t(boneTransforms.size()));
		});
}

}
