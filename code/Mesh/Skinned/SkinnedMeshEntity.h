#pragma once

#include "Core/Math/Matrix44.h"
#include "Core/Memory/AlignedArray.h"
#include "Mesh/MeshEntity.h"
#include "Mesh/Skinned/SkinnedMesh.h"
#include "Resource/ResourceRef.h"

namespace korvane::mesh
{

/*! Draws a skinned mesh in the pose stored in its vertices: identity skinning matrices, one per
 * bone index of the mesh, rebuilt whenever the reference picks up a new mesh object.
 */
class SkinnedMeshEntity : public MeshEntity
{
	KORVANE_RTTI_CLASS;

public:
	SkinnedMeshEntity(const Transform& transform, const resource::ResourceRef<SkinnedMesh>& mesh);

	~SkinnedMeshEntity() override;

	//! Makes sure the reference holds the current mesh and the skinning matrices fit it.
	bool validate() const;

	//! The mesh's box; empty while the mesh is missing.
	Aabb getBoundingBox() const override;

	void render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float distance) override;

	const AlignedArray<Matrix44>& getBoneTransforms() const { return m_boneTransforms; }

private:
	// Refreshed from const queries too: a reloaded mesh may have another bone set.
	mutable resource::ResourceRef<SkinnedMesh> m_mesh;
	mutable AlignedArray<Matrix44> m_boneTransforms;
	mutable bool m_fitted = false;
};

}
