#pragma once

#include <cstdint>
#include "Mesh/MeshEntity.h"
#include "Mesh/Stream/StreamMesh.h"
#include "Resource/ResourceRef.h"

namespace korvane::mesh
{

/*! Shows one frame of a stream mesh (frame 0 unless set) at the entity's interpolated
 * transform. Keeps one instance per mesh object, so a reloaded mesh reads its frame anew.
 */
class StreamMeshEntity : public MeshEntity
{
	KORVANE_RTTI_CLASS;

public:
	StreamMeshEntity(const Transform& transform, const resource::ResourceRef<StreamMesh>& mesh);

	//! True when the mesh is there and the entity holds an instance of the mesh object now bound.
	bool validate() const;

	//! The mesh's box; empty while the mesh is missing.
	Aabb getBoundingBox() const override;

	//! Draws nothing while the frame lies at or beyond the mesh's frame count.
	void render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float distance) override;

	void setFrame(uint32_t frame) { m_frame = frame; }

	uint32_t getFrame() const { return m_frame; }

	StreamMesh::Instance* getInstance() const { return m_instance; }

	const resource::ResourceRef<StreamMesh>& getMesh() const { return m_mesh; }

private:
	// Validated from const queries too: the handle may hold a reloaded mesh.
	mutable resource::ResourceRef<StreamMesh> m_mesh;
	mutable Ref<StreamMesh::Instance> m_instance;
	//! The mesh object the instance was made for.
	mutable Ref<StreamMesh> m_instanceMesh;
	uint32_t m_frame = 0;
};

}
