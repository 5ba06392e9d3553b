/*
 * Places a shared static mesh in the world and forwards draws to it. Both methods validate the
 * reference before they use the mesh, so a missing mesh gives an empty box and no draw.
 */
#include "Mesh/Static/StaticMeshEntity.h"
#include "World/WorldContext.h"
#include "World/WorldRenderView.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.StaticMeshEntity", StaticMeshEntity, MeshEntity)

StaticMeshEntity::StaticMeshEntity(const Transform& transform, const resource::ResourceRef<StaticMesh>& mesh)
:	MeshEntity(transform)
,	m_mesh(mesh)
{
}

Aabb StaticMeshEntity::getBoundingBox() const
{
	return m_mesh.validate() ? m_mesh.get()->getBoundingBox() : Aabb();
}

void StaticMeshEntity::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float distance)
{
	if (!m_mesh.validate())
		return;
	m_mesh.get()->render(worldContext->getRenderContext(), worldRenderView, getInterpolatedTransform(worldRenderView->getInterval()),
		m_transformPrevious, distance, m_userParameter, m_parameterCallback);
	// Reached only with a valid mesh, so calls made while it is missing leave the flag as it was.
	m_first = false;
}

}
