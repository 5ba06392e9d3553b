/*
 * Tests a mesh entity's box against the view and, if it is visible, has the entity queue its own
 * blocks with the distance the test returned.
 */
#include "Mesh/MeshCulling.h"
#include "Mesh/MeshEntity.h"
#include "Mesh/MeshEntityRenderer.h"
#include "World/WorldRenderView.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.MeshEntityRenderer", MeshEntityRenderer, world::IEntityRenderer)

world::IEntityRenderer::TypeSet MeshEntityRenderer::getEntityTypes() const
{
	return { &MeshEntity::getClassTypeInfo() };
}

void MeshEntityRenderer::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, world::Entity* entity)
{
	auto* meshEntity = checkedCast<MeshEntity>(entity);
	if (!meshEntity)
		return;

	const Aabb box = meshEntity->getBoundingBox();
	Transform transform = Transform::identity();
	meshEntity->getTransform(transform);
	// Vectors are rows, so the entity's transform applies first and the view second. Culling uses
	// the current transform, not the interpolated one.
	const Matrix44 worldView = transform.toMatrix44() * worldRenderView->getView();

	float distance = 0.0f;
	if (isMeshVisible(box, worldRenderView->getCullFrustum(), worldView, worldRenderView->getProjection(), distance))
		meshEntity->render(worldContext, worldRenderView, distance);
}

// Nothing is collected during render, so there is nothing left to draw here.
void MeshEntityRenderer::flush(world::WorldContext*, world::WorldRenderView*)
{
}

}
