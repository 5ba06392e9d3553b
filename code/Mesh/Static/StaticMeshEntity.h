#pragma once

#include "Mesh/MeshEntity.h"
#include "Mesh/Static/StaticMesh.h"
#include "Resource/ResourceRef.h"

namespace korvane::mesh
{

//! Draws a static mesh at the entity's interpolated transform.
class StaticMeshEntity : public MeshEntity
{
	KORVANE_RTTI_CLASS;

public:
	StaticMeshEntity(const Transform& transform, const resource::ResourceRef<StaticMesh>& mesh);

	//! The mesh's box; empty while the mesh is missing.
	Aabb getBoundingBox() const override;

	void render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float distance) override;

	const resource::ResourceRef<StaticMesh>& getMesh() const { return m_mesh; }

private:
	// Validated from const queries too: the handle may hold a reloaded mesh.
	mutable resource::ResourceRef<StaticMesh> m_mesh;
};

}
