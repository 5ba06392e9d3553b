/*
 * Stores the description of a skinned mesh entity and builds the entity from it. serialize handles
 * the base data, then mesh, skeleton and controller, and stops at the first failure. createEntity
 * binds both assets, creates the controller if one is described, and hands them to the entity
 * along with the bone remap.
 */
#include "Animation/AnimatedMeshEntity.h"
#include "Animation/AnimatedMeshEntityData.h"
#include "Animation/IPoseController.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Mesh/Skinned/SkinnedMeshResource.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"

namespace korvane::animation
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.animation.AnimatedMeshEntityData", 0, AnimatedMeshEntityData, world::SpatialEntityData)

bool AnimatedMeshEntityData::serialize(ISerializer& serializer)
{
	if (!world::SpatialEntityData::serialize(serializer))
		return false;

	// The mesh member names the asset's class, the skinned mesh resource, for editors.
	Guid mesh = m_mesh.getGuid();
	// The id goes through a local so that one call serves both directions: writing sends the
	// current id out, reading brings back the one assigned below.
	if (!(serializer >> Member<Guid>(L"mesh", mesh, &mesh::SkinnedMeshResource::getClassTypeInfo())))
		return false;
	m_mesh = mesh;

	if (!(serializer >> resource::Member<Skeleton>(L"skeleton", m_skeleton)))
		return false;
	return serializer >> ObjectRefMember<IPoseControllerData>(L"poseController", m_poseController);
}

Ref<AnimatedMeshEntity> AnimatedMeshEntityData::createEntity(resource::IResourceManager* resourceManager, physics::PhysicsManager* physicsManager) const
{
	if (!resourceManager)
		return nullptr;

	// The entity shares the handles, so reloaded assets reach it; the description itself is shared read-only.
	resource::ResourceRef<mesh::SkinnedMesh> meshRef = m_mesh;
	resource::ResourceRef<Skeleton> skeletonRef = m_skeleton;
	if (!resourceManager->bind(meshRef) || !meshRef.validate())
		return nullptr;
	if (!resourceManager->bind(skeletonRef) || !skeletonRef.validate())
		return nullptr;

	const Ref<Skeleton> skeleton = skeletonRef.get();
	// Stays null when no controller is described; the entity then fills its skin with identity
	// matrices.
	Ref<IPoseController> poseController;
	if (m_poseController)
		poseController = m_poseController->createInstance(resourceManager, physicsManager, skeleton, getTransform());

	const std::vector<int32_t> boneRemap = AnimatedMeshEntity::buildBoneRemap(skeleton, meshRef.get());
	return new AnimatedMeshEntity(getTransform(), meshRef, skeletonRef, poseController, boneRemap);
}

}
