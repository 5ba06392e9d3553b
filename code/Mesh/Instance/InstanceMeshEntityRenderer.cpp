/*
 * Collects the visible instances of each mesh and draws them together. render culls one entity and
 * appends it to its mesh's list in m_instances; flush draws the lists and empties the map. Culling
 * and distances belong to one view, so that view's flush must come before render is called for
 * another.
 */
#include "Mesh/Instance/InstanceMeshEntity.h"
#include "Mesh/Instance/InstanceMeshEntityRenderer.h"
#include "Mesh/MeshCulling.h"
#include "World/WorldContext.h"
#include "World/WorldRenderView.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.InstanceMeshEntityRenderer", InstanceMeshEntityRenderer, world::IEntityRenderer)

InstanceMeshEntityRenderer::InstanceMeshEntityRenderer() = default;

InstanceMeshEntityRenderer::~InstanceMeshEntityRenderer() = default;

world::IEntityRenderer::TypeSet InstanceMeshEntityRenderer::getEntityTypes() const
{
	return { &InstanceMeshEntity::getClassTypeInfo() };
}

void InstanceMeshEntityRenderer::render(world::WorldContext*, world::WorldRenderView* worldRenderView, world::Entity* entity)
{
	auto* instanceEntity = checkedCast<InstanceMeshEntity>(entity);
	if (!instanceEntity || !instanceEntity->m_mesh.validate())
		return;

	const Aabb box = instanceEntity->getBoundingBox();
	const Transform transform = instanceEntity->getInterpolatedTransform(worldRenderView->getInterval());
	// Row vectors: the entity's placement first, then the view.
	const Matrix44 worldView = transform.toMatrix44() * worldRenderView->getView();

	// Filled in by the visibility test and stored below as the instance's sort key.
	float distance = 0.0f;
	if (!isMeshVisible(box, worldRenderView->getCullFrustum(), worldView, worldRenderView->getProjection(), distance))
		return;

	const Ref<InstanceMesh> mesh = instanceEntity->m_mesh.get();
	// Keyed by address. The reference kept in the entry holds the mesh alive until flush, so no
	// other mesh can take over the address meanwhile.
	auto& entry = m_instances[mesh.ptr()];
	if (!entry.first)
		entry.first = mesh;

	const Quaternion& rotation = transform.getRotation();
	const Vector4& translation = transform.getTranslation();
	// The values follow the field order of InstanceMesh::Instance and must change together with
	// it.
	entry.second.push_back({ { rotation.x, rotation.y, rotation.z, rotation.w }, { translation.x, translation.y, translation.z },
		instanceEntity->getUserParameter(), distance });

	// Cleared only for an entity that passed culling and was collected.
	instanceEntity->m_first = false;
}

void InstanceMeshEntityRenderer::flush(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView)
{
	for (auto& [address, entry] : m_instances)
	{
		if (entry.second.size() > 0)
			entry.first->render(worldContext->getRenderContext(), worldRenderView, entry.second);
	}
	// Drops the mesh references as well, so the next view starts from an empty map.
	m_instances.clear();
}

}
