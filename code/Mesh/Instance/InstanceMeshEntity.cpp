/*
 * One placed instance of a shared mesh: it keeps the mesh handle fresh and reports the box, while
 * InstanceMeshEntityRenderer does the drawing.
 */
#include "Mesh/Instance/InstanceMeshEntity.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.InstanceMeshEntity", InstanceMeshEntity, MeshEntity)

InstanceMeshEntity::InstanceMeshEntity(const Transform& transform, const resource::ResourceRef<InstanceMesh>& mesh)
:	MeshEntity(transform)
,	m_mesh(mesh)
{
}

InstanceMeshEntity::~InstanceMeshEntity() = default;

void InstanceMeshEntity::update(const world::EntityUpdate* update)
{
	MeshEntity::update(update);
	// The result can be ignored, because getBoundingBox validates the handle again before using
	// it.
	m_mesh.validate();
}

Aabb InstanceMeshEntity::getBoundingBox() const
{
	return m_mesh.validate() ? m_mesh.get()->getBoundingBox() : Aabb();
}

void InstanceMeshEntity::render(world::WorldContext*, world::WorldRenderView*, float)
{
}

}
