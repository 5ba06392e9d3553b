#pragma once

#include <cstdint>
#include "Animation/IPoseController.h"
#include "Core/Math/SimdScalar.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"

namespace korvane::physics
{
class Body;
class Joint;
class PhysicsManager;
}

namespace korvane::animation
{

/*! A skeleton as physics: one capsule body (limb) per bone, centred half-way along it, joined to its
 * parent's limb by a ball joint, or a cone-twist joint when the bone has limits. A root bone is
 * pinned to the world when bones are fixated and free otherwise. Each evaluation reads the limbs
 * back as the pose; with a tracked controller, springs first pull each limb's ends and X axis
 * towards the tracked pose (the forces act in the next physics step).
 *
 * Moving the entity carries every limb along by the change of the entity's world transform.
 */
class RagDollPoseController : public IPoseController
{
	KORVANE_RTTI_CLASS;

public:
	struct Settings
	{
		uint32_t collisionGroup = 0xFFFFFFFFu;
		bool autoDeactivate = true;
		bool enabled = true;
		bool fixateBones = false;
		float limbMass = 1.0f;
		float linearDamping = 0.1f;
		float angularDamping = 0.1f;
		float trackLinearTension = 0.0f;
		float trackAngularTension = 0.0f;
	};

	RagDollPoseController();

	~RagDollPoseController() override;

	/*! Makes the limbs and joints in the physics world, placed by the tracked controller's pose (or
	 * the rest transforms) at the world transform; velocities, when given, start the limbs moving.
	 * False when there is no physics manager or a body or joint cannot be made; what was made stays
	 * until destroy.
	 */
	bool create(
		physics::PhysicsManager* physicsManager,
		const Skeleton* skeleton,
		const Transform& worldTransform,
		const AlignedArray<Transform>& boneTransforms,
		const AlignedArray<BoneVelocity>& velocities,
		const Settings& settings,
		IPoseController* trackPoseController
	);

	void destroy() override;

	void setTransform(const Transform& transform) override;

	void evaluate(
		float deltaTime,
		const Transform& worldTransform,
		const Skeleton* skeleton,
		const AlignedArray<Transform>& boneTransforms,
		AlignedArray<Transform>& poseTransforms,
		bool& updateController
	) override;

	void estimateVelocities(const Skeleton* skeleton, AlignedArray<BoneVelocity>& velocities) override;

	//! Puts limbs and joints into the simulation or takes them out; nothing when already so.
	void setEnable(bool enable);

	bool isEnable() const { return m_enabled; }

	const RefArray<physics::Body>& getLimbs() const { return m_limbs; }

	const RefArray<physics::Joint>& getJoints() const { return m_joints; }

	IPoseController* getTrackPoseController() const { return m_trackPoseController; }

private:
	Ref<IPoseController> m_trackPoseController;
	SimdScalar m_trackLinearTension;
	SimdScalar m_trackAngularTension;
	RefArray<physics::Body> m_limbs;
	RefArray<physics::Joint> m_joints;
	Transform m_worldTransform;
	bool m_enabled = false;
};

}
