#include <algorithm>
#include "Mesh/Skinned/SkinnedMeshEntity.h"
#include "World/WorldContext.h"
#include "World/WorldRenderView.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.SkinnedMeshEntity", SkinnedMeshEntity, MeshEntity)

SkinnedMeshEntity::SkinnedMeshEntity(const Transform& transform, const resource::ResourceRef<SkinnedMesh>& mesh)
:	MeshEntity(transform)
,	m_mesh(mesh)
{
}

SkinnedMeshEntity::~SkinnedMeshEntity() = default;

bool SkinnedMeshEntity::validate() const
{
	const Ref<SkinnedMesh> held = m_mesh.get();
	if (!m_mesh.validate())
		return false;
	Ref<SkinnedMesh> mesh = m_mesh.get();
	if (m_fitted && mesh == held)
		return true;

	// One matrix per bone index the vertices may name: indices need not be dense, so the count
	// of bone map entries can be smaller than the largest index plus one.
	m_boneTransforms.resize(0);
	m_boneTransforms.resize(uint32_t(std::max(mesh->getBoneCount(), 0)), Matrix44::identity());
	m_fitted = true;
	return true;
}

Aabb SkinnedMeshEntity::getBoundingBox() const
{
	return validate() ? m_mesh.get()->getBoundingBox() : Aabb();
}

void SkinnedMeshEntity::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float distance)
{
	if (!validate())
		return;
	m_mesh.get()->render(worldContext->getRenderContext(), worldRenderView, getInterpolatedTransform(worldRenderView->getInterval()),
		m_boneTransforms, distance, m_parameterCallback);
	m_first = false;
}

}
