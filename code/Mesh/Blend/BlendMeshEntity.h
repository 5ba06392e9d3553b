#pragma once

#include <vector>
#include "Mesh/Blend/BlendMesh.h"
#include "Mesh/MeshEntity.h"
#include "Resource/ResourceRef.h"

namespace korvane::mesh
{

//! Shows a blend mesh with its own weights, one per blend target, and its own output.
class BlendMeshEntity : public MeshEntity
{
	KORVANE_RTTI_CLASS;

public:
	BlendMeshEntity(const Transform& transform, const resource::ResourceRef<BlendMesh>& mesh);

	~BlendMeshEntity() override;

	//! Copies as many values as both sides have; the rest stays as it was.
	void setBlendWeights(const std::vector<float>& weights);

	const std::vector<float>& getBlendWeights() const { return m_weights; }

	//! Makes sure there is an output for the current mesh object and one weight per target.
	bool validate() const;

	//! The base mesh's box; empty while the mesh is missing.
	Aabb getBoundingBox() const override;

	void render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float distance) override;

	BlendMesh::Instance* getInstance() const { return m_instance; }

private:
	// Refreshed from const queries too: a reloaded mesh needs a new output.
	mutable resource::ResourceRef<BlendMesh> m_mesh;
	mutable Ref<BlendMesh::Instance> m_instance;
	mutable std::vector<float> m_weights;
};

}
