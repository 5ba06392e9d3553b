/*
 * Stores rag doll settings and makes running rag dolls from them. Serialization depends on the
 * stored version, so older data loads with the later fields left as they were. Creation works out
 * the rest pose, makes the optional tracked controller, copies the settings and lets the new
 * controller build its bodies and joints. The outcome is either a complete controller or null.
 */
#include "Animation/RagDoll/RagDollPoseController.h"
#include "Animation/RagDoll/RagDollPoseControllerData.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonUtils.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/ObjectRefMember.h"

namespace korvane::animation
{

// The 2 matches the highest version that serialize tests for; a new field needs a higher number
// and its own version check.
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.animation.RagDollPoseControllerData", 2, RagDollPoseControllerData, IPoseControllerData)

bool RagDollPoseControllerData::serialize(ISerializer& serializer)
{
	const int32_t version = serializer.getVersion();
	// Version 0 data holds none of these fields, so the members keep their present values.
	if (version >= 1)
	{
		if (!(serializer >> Member<uint32_t>(L"collisionGroup", m_collisionGroup)))
			return false;
		if (!(serializer >> Member<bool>(L"autoDeactivate", m_autoDeactivate)))
			return false;
		if (!(serializer >> Member<bool>(L"enabled", m_enabled)))
			return false;
		if (!(serializer >> Member<bool>(L"fixateBones", m_fixateBones)))
			return false;
		if (!(serializer >> Member<float>(L"limbMass", m_limbMass)))
			return false;
		if (!(serializer >> Member<float>(L"linearDamping", m_linearDamping)))
			return false;
		if (!(serializer >> Member<float>(L"angularDamping", m_angularDamping)))
			return false;
	}
	// Version 1 data ends before the tracking fields. Reading them regardless would ask for
	// members that were not stored.
	if (version >= 2)
	{
		if (!(serializer >> ObjectRefMember<IPoseControllerData>(L"trackPoseController", m_trackPoseController)))
			return false;
		if (!(serializer >> Member<float>(L"trackLinearTension", m_trackLinearTension)))
			return false;
		if (!(serializer >> Member<float>(L"trackAngularTension", m_trackAngularTension)))
			return false;
	}
	return true;
}

Ref<IPoseController> RagDollPoseControllerData::createInstance(
	resource::IResourceManager* resourceManager,
	physics::PhysicsManager* physicsManager,
	const Skeleton* skeleton,
	const Transform& worldTransform
) const
{
	if (!skeleton)
		return nullptr;

	AlignedArray<Transform> boneTransforms;
	// The rest transforms place the limbs when no tracked controller supplies a pose.
	computeBoneTransforms(skeleton, boneTransforms);
	AlignedArray<BoneVelocity> velocities;
	// One default entry per bone, so each limb finds a velocity at its own index.
	velocities.resize(skeleton->getBoneCount(), BoneVelocity());

	Ref<IPoseController> trackPoseController;
	if (m_trackPoseController)
	{
		trackPoseController = m_trackPoseController->createInstance(resourceManager, physicsManager, skeleton, worldTransform);
		// A tracked description that cannot be built stops creation here, before any limb or joint
		// exists.
		if (!trackPoseController)
			return nullptr;
	}

	Ref<RagDollPoseController> controller = new RagDollPoseController();
	// The settings are copied by value, so later edits to this description do not reach a rag doll
	// already made.
	RagDollPoseController::Settings settings;
	settings.collisionGroup = m_collisionGroup;
	settings.autoDeactivate = m_autoDeactivate;
	settings.enabled = m_enabled;
	settings.fixateBones = m_fixateBones;
	settings.limbMass = m_limbMass;
	settings.linearDamping = m_linearDamping;
	settings.angularDamping = m_angularDamping;
	settings.trackLinearTension = m_trackLinearTension;
	settings.trackAngularTension = m_trackAngularTension;
	if (!controller->create(physicsManager, skeleton, worldTransform, boneTransforms, velocities, settings, trackPoseController))
	{
		// What was made before the failure goes with the controller.
		controller->destroy();
		return nullptr;
	}
	return controller;
}

}
