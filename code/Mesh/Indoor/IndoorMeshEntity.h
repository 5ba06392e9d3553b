#pragma once

#include "Mesh/Indoor/IndoorMesh.h"
#include "Mesh/MeshEntity.h"
#include "Resource/ResourceRef.h"

namespace korvane::mesh
{

//! Places an indoor mesh; drawn at its current transform, not an interpolated one.
class IndoorMeshEntity : public MeshEntity
{
	KORVANE_RTTI_CLASS;

public:
	IndoorMeshEntity(const Transform& transform, const resource::ResourceRef<IndoorMesh>& mesh);

	//! The mesh's box; empty while the mesh is missing.
	Aabb getBoundingBox() const override;

	void render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float distance) override;

	const resource::ResourceRef<IndoorMesh>& getMesh() const { return m_mesh; }

private:
	// Validated from const queries too: the handle may hold a reloaded mesh.
	mutable resource::ResourceRef<IndoorMesh> m_mesh;
};

}
