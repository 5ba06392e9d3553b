/*
 * Gives an indoor mesh a place in the world; the box query and the draw both validate the mesh
 * handle before using it.
 */
#include "Mesh/Indoor/IndoorMeshEntity.h"
#include "World/WorldContext.h"
#include "World/WorldRenderView.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.IndoorMeshEntity", IndoorMeshEntity, MeshEntity)

IndoorMeshEntity::IndoorMeshEntity(const Transform& transform, const resource::ResourceRef<IndoorMesh>& mesh)
:	MeshEntity(transform)
,	m_mesh(mesh)
{
}

Aabb IndoorMeshEntity::getBoundingBox() const
{
	return m_mesh.validate() ? m_mesh.get()->getBoundingBox() : Aabb();
}

void IndoorMeshEntity::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float distance)
{
	if (!m_mesh.validate())
		return;
	m_mesh.get()->render(worldContext->getRenderContext(), worldRenderView, m_transform, distance, m_parameterCallback);
	// Reached only when there was a mesh to draw, so the flag stays set while the mesh is missing.
	m_first = false;
}

}
