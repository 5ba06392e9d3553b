/*
 * Shows a chosen frame of a shared stream mesh, holding the playback instance that the mesh needs
 * for drawing. Both queries and draws go through validate, which swaps the instance when the
 * reference yields another mesh object.
 */
#include "Mesh/Stream/StreamMeshEntity.h"
#include "World/WorldContext.h"
#include "World/WorldRenderView.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.StreamMeshEntity", StreamMeshEntity, MeshEntity)

StreamMeshEntity::StreamMeshEntity(const Transform& transform, const resource::ResourceRef<StreamMesh>& mesh)
:	MeshEntity(transform)
,	m_mesh(mesh)
{
}

bool StreamMeshEntity::validate() const
{
	if (!m_mesh.validate())
		return false;
	Ref<StreamMesh> mesh = m_mesh.get();
	if (m_instance && m_instanceMesh.ptr() == mesh.ptr())
		return true;
	// A new mesh object (a reload) starts with no frame read.
	m_instance = mesh->createInstance();
	// Holding a reference keeps the old mesh alive, so a new one cannot reuse its address and pass
	// the comparison above.
	m_instanceMesh = mesh;
	return m_instance != nullptr;
}

Aabb StreamMeshEntity::getBoundingBox() const
{
	return validate() ? m_mesh.get()->getBoundingBox() : Aabb();
}

void StreamMeshEntity::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float distance)
{
	if (!validate())
		return;
	Ref<StreamMesh> mesh = m_mesh.get();
	// With 10 frames, 9 is the last one drawn; a mesh without frames draws nothing.
	if (m_frame >= mesh->getFrameCount())
		return;
	mesh->render(worldContext->getRenderContext(), worldRenderView, getInterpolatedTransform(worldRenderView->getInterval()), m_transformPrevious,
		m_instance, m_frame, distance, m_parameterCallback);
	m_first = false;
}

}
