#pragma once

#include "Mesh/Instance/InstanceMesh.h"
#include "Mesh/MeshEntity.h"
#include "Resource/ResourceRef.h"

namespace korvane::mesh
{

//! One instance of an instance mesh; the instance mesh entity renderer draws it with its kind.
class InstanceMeshEntity : public MeshEntity
{
	KORVANE_RTTI_CLASS;

public:
	InstanceMeshEntity(const Transform& transform, const resource::ResourceRef<InstanceMesh>& mesh);

	~InstanceMeshEntity() override;

	//! Also picks up a reloaded mesh.
	void update(const world::EntityUpdate* update) override;

	//! The mesh's box; empty while the mesh is missing.
	Aabb getBoundingBox() const override;

	//! Draws nothing: the instances are collected and drawn in batches by their renderer.
	void render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float distance) override;

	resource::ResourceRef<InstanceMesh>& getMesh() const { return m_mesh; }

private:
	friend class InstanceMeshEntityRenderer;

	// Validated from const queries too: the handle may hold a reloaded mesh.
	mutable resource::ResourceRef<InstanceMesh> m_mesh;
};

}
