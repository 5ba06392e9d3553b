#pragma once

#include "Animation/IPoseControllerData.h"
#include "Animation/Skeleton.h"
#include "Mesh/Skinned/SkinnedMesh.h"
#include "Resource/ResourceRef.h"
#include "World/Entity/SpatialEntityData.h"

namespace korvane::physics
{
class PhysicsManager;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::animation
{

class AnimatedMeshEntity;

//! A placed skinned mesh, the skeleton that poses it and, optionally, the controller that moves it.
class AnimatedMeshEntityData : public world::SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	//! The entity, or null when the mesh or the skeleton cannot be had.
	Ref<AnimatedMeshEntity> createEntity(resource::IResourceManager* resourceManager, physics::PhysicsManager* physicsManager) const;

	const resource::ResourceRef<mesh::SkinnedMesh>& getMesh() const { return m_mesh; }
	void setMesh(const Guid& mesh) { m_mesh = mesh; }

	const resource::ResourceRef<Skeleton>& getSkeleton() const { return m_skeleton; }
	void setSkeleton(const Guid& skeleton) { m_skeleton = skeleton; }

	IPoseControllerData* getPoseController() const { return m_poseController; }
	void setPoseController(IPoseControllerData* poseController) { m_poseController = poseController; }

private:
	resource::ResourceRef<mesh::SkinnedMesh> m_mesh;
	resource::ResourceRef<Skeleton> m_skeleton;
	Ref<IPoseControllerData> m_poseController;
};

}
