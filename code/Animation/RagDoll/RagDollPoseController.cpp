/*
 * Turns a skeleton into simulated bodies and reads them back as a pose. Creation makes all limbs,
 * then the joints between them, then records the placement and switches the simulation on if
 * asked. Each evaluation may first run a tracked controller and apply forces towards its pose,
 * then converts limb transforms from world to model space. Limb i always belongs to bone i, and
 * this shared index ties bodies, bones and pose transforms together. Bodies are centred half-way
 * along their bones while pose transforms sit at the bone's start, so both directions shift by
 * half a length.
 */
#include <algorithm>
#include <cmath>
#include "Animation/RagDoll/RagDollPoseController.h"
#include "Animation/Skeleton.h"
#include "Physics/Body.h"
#include "Physics/Desc/BallJointDesc.h"
#include "Physics/Desc/CapsuleShapeDesc.h"
#include "Physics/Desc/ConeTwistJointDesc.h"
#include "Physics/Desc/DynamicBodyDesc.h"
#include "Physics/DynamicBody.h"
#include "Physics/Joint.h"
#include "Physics/PhysicsManager.h"

namespace korvane::animation
{
namespace
{

const Vector4 AxisX(1.0f, 0.0f, 0.0f, 0.0f);
const Vector4 AxisZ(0.0f, 0.0f, 1.0f, 0.0f);

constexpr float MaxSpringFactor = 10.0f;

// Bones extend along their local Z axis, so a shift along a bone is a Z translation.
Transform alongBone(float distance)
{
	return Transform(Vector4(0.0f, 0.0f, distance, 0.0f), Quaternion::identity());
}

//! Pulls the body's point at towards target with a spring whose factor is damped by the point's velocity.
void pullPoint(physics::DynamicBody* body, const Vector4& at, const Vector4& target, float tension, float deltaTime)
{
	const Vector4 velocity = body->getVelocityAt(at, false);
	// The error keeps its length, so the force grows with the distance from the target.
	const Vector4 error = (target - at).asDirection();
	// Velocity towards the target lowers the factor and velocity away raises it. With tension 100,
	// a step of 0.02 and a dot product of 0.25 it is 0.75 * 100 * 0.02 = 1.5; a dot product above
	// 1 turns it negative and brakes the point. The cap limits the pull on a point that is flying
	// away.
	const float factor = std::min((1.0f - dot3(velocity, error)) * tension * deltaTime, MaxSpringFactor);
	body->addForceAt(at, error * SimdScalar(factor), false);
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.animation.RagDollPoseController", RagDollPoseController, IPoseController)

RagDollPoseController::RagDollPoseController() = default;

RagDollPoseController::~RagDollPoseController() = default;

bool RagDollPoseController::create(
	physics::PhysicsManager* physicsManager,
	const Skeleton* skeleton,
	const Transform& worldTransform,
	const AlignedArray<Transform>& boneTransforms,
	const AlignedArray<BoneVelocity>& velocities,
	const Settings& settings,
	IPoseController* trackPoseController
)
{
	if (!physicsManager || !skeleton)
		return false;
	const uint32_t count = skeleton->getBoneCount();
	const RefArray<Bone>& bones = skeleton->getBones();

	// A working copy of the rest transforms, which a tracked controller may overwrite with its own
	// pose.
	AlignedArray<Transform> pose(boneTransforms);
	if (trackPoseController)
	{
		bool updateController = false;
		// Zero seconds asks for the tracked pose as it stands now, without advancing it. The
		// update request is of no use here and is dropped.
		trackPoseController->evaluate(0.0f, worldTransform, skeleton, boneTransforms, pose, updateController);
	}
	// The tracked pose may cover fewer bones than the skeleton. The rest are filled in so that
	// pose[i] exists for every limb and joint below.
	for (uint32_t i = pose.size(); i < count; ++i)
		pose.push_back(i < boneTransforms.size() ? boneTransforms[i] : Transform::identity());

	// Descriptions are kept by the bodies and joints made from them; each gets its own.
	for (uint32_t i = 0; i < count; ++i)
	{
		const Bone* bone = bones[i];
		const float length = bone->getLength().get();

		Ref<physics::CapsuleShapeDesc> shape = new physics::CapsuleShapeDesc();
		shape->setGroup(settings.collisionGroup);
		shape->setRadius(bone->getRadius().get());
		shape->setLength(length);

		Ref<physics::DynamicBodyDesc> desc = new physics::DynamicBodyDesc();
		desc->setShape(shape);
		desc->setMass(settings.limbMass);
		desc->setAutoDeactivate(settings.autoDeactivate);
		// Bodies that may deactivate by themselves start inactive; the others start active.
		desc->setActive(!settings.autoDeactivate);
		desc->setLinearDamping(settings.linearDamping);
		desc->setAngularDamping(settings.angularDamping);

		Ref<physics::Body> body = physicsManager->createBody(desc);
		if (!body)
			return false;
		// The body's origin is the capsule's middle. A bone of length 0.4 puts it 0.2 along Z from
		// the bone's start.
		body->setTransform(worldTransform * pose[i] * alongBone(length * 0.5f));
		if (!velocities.empty() && i < velocities.size())
		{
			if (auto* dynamicBody = checkedCast<physics::DynamicBody>(body.ptr()))
			{
				dynamicBody->setLinearVelocity(velocities[i].linear);
				dynamicBody->setAngularVelocity(velocities[i].angular);
			}
		}
		// One limb is added per bone, in bone order, and any failure ends creation, so the limb
		// index stays the bone index.
		m_limbs.push_back(body);
	}

	// Joints need a second pass because a parent may have a higher index than its child, and both
	// limbs must exist first.
	for (uint32_t i = 0; i < count; ++i)
	{
		const Bone* bone = bones[i];
		const Transform& at = pose[i];
		Ref<physics::JointDesc> desc;
		if (bone->getEnableLimits())
		{
			Ref<physics::ConeTwistJointDesc> coneTwist = new physics::ConeTwistJointDesc();
			// Anchors and axes are in model space, since the world transform is handed to
			// createJoint separately. The joint sits at the bone's start, where it meets its
			// parent.
			coneTwist->setAnchor(at.getTranslation().asPoint());
			coneTwist->setConeAxis(at.rotate(AxisZ));
			coneTwist->setTwistAxis(at.rotate(AxisX));
			coneTwist->setConeAngle1(bone->getConeLimit().x);
			coneTwist->setConeAngle2(bone->getConeLimit().y);
			coneTwist->setTwistAngle(bone->getTwistLimit());
			desc = coneTwist;
		}
		else
		{
			Ref<physics::BallJointDesc> ball = new physics::BallJointDesc();
			ball->setAnchor(at.getTranslation().asPoint());
			desc = ball;
		}

		// A root is pinned to the world when bones are fixated and otherwise simply has no joint.
		const int32_t parent = bone->getParent();
		Ref<physics::Joint> joint;
		// A parent index outside the skeleton is treated like no parent at all.
		if (parent >= 0 && uint32_t(parent) < count)
			joint = physicsManager->createJoint(desc, worldTransform, m_limbs[uint32_t(parent)], m_limbs[i]);
		else if (settings.fixateBones)
			joint = physicsManager->createJoint(desc, worldTransform, m_limbs[i], nullptr);
		else
			continue;
		if (!joint)
			return false;
		// Unpinned roots add no joint, so a joint's index need not match its bone's.
		m_joints.push_back(joint);
	}

	// Later moves are measured from this placement.
	m_worldTransform = worldTransform;
	m_trackPoseController = trackPoseController;
	m_trackLinearTension = SimdScalar(settings.trackLinearTension);
	m_trackAngularTension = SimdScalar(settings.trackAngularTension);
	// Comes last because it walks the finished lists of limbs and joints.
	setEnable(settings.enabled);
	return true;
}

void RagDollPoseController::destroy()
{
	destroyAndRelease(m_trackPoseController);
	// Joints go before the limbs they connect, so no joint is left holding a destroyed body.
	for (physics::Joint* joint : m_joints)
	{
		if (joint)
			joint->destroy();
	}
	for (physics::Body* limb : m_limbs)
	{
		if (limb)
			limb->destroy();
	}
	m_limbs.clear();
	m_joints.clear();
}

void RagDollPoseController::setTransform(const Transform& transform)
{
	// The change of the entity's placement in world space, applied to every limb: limbs move and
	// turn with the entity whatever their own rotation, and the next move starts from this one.
	const Transform change = transform * m_worldTransform.inverse();
	// An entity moved from x = 2 to x = 5 gives a change of +3, so a limb at x = 4 goes to x = 7.
	for (physics::Body* limb : m_limbs)
	{
		if (limb)
			limb->setTransform(change * limb->getTransform());
	}
	m_worldTransform = transform;
}

void RagDollPoseController::evaluate(
	float deltaTime,
	const Transform& worldTransform,
	const Skeleton* skeleton,
	const AlignedArray<Transform>& boneTransforms,
	AlignedArray<Transform>& poseTransforms,
	bool& updateController
)
{
	if (!skeleton)
		return;

	uint32_t tracked = 0;
	if (m_trackPoseController)
	{
		m_trackPoseController->evaluate(deltaTime, worldTransform, skeleton, boneTransforms, poseTransforms, updateController);
		// Taken before the resize below, so that identity transforms added as padding are not
		// mistaken for targets.
		tracked = poseTransforms.size();
	}

	const Transform inverseWorld = worldTransform.inverse();
	poseTransforms.resize(m_limbs.size(), Transform::identity());

	// A skeleton reloaded since the limbs were made may have fewer bones: only limbs with a bone are read.
	const uint32_t count = std::min(m_limbs.size(), skeleton->getBoneCount());
	for (uint32_t i = 0; i < count; ++i)
	{
		physics::Body* limb = m_limbs[i];
		if (!limb)
			continue;
		const float length = skeleton->getBones()[i]->getLength().get();

		auto* body = checkedCast<physics::DynamicBody>(limb);
		if (m_trackPoseController && body && i < tracked)
		{
			// The tracked pose is in model space and limbs are in world space, so the target is
			// brought to the world first.
			const Transform target = worldTransform * poseTransforms[i];
			const Transform current = limb->getTransform();

			// The limb's origin is its middle, so its start lies half a length back along Z. The
			// target transform already sits at the bone's start and needs no such shift.
			const Vector4 start = current * Vector4(0.0f, 0.0f, -length * 0.5f, 1.0f);
			const Vector4 targetStart = target.getTranslation().asPoint();
			pullPoint(body, start, targetStart, m_trackLinearTension.get(), deltaTime);

			const Vector4 end = start + current.rotate(Vector4(0.0f, 0.0f, length, 0.0f));
			const Vector4 targetEnd = targetStart + target.rotate(Vector4(0.0f, 0.0f, length, 0.0f));
			pullPoint(body, end, targetEnd, m_trackLinearTension.get(), deltaTime);

			// Pulling both ends fixes position and direction but not the roll about the bone,
			// which the X axes show.
			const Vector4 currentX = current.rotate(AxisX);
			const Vector4 targetX = target.rotate(AxisX);
			const Vector4 axis = cross(currentX, targetX);
			const float axisLength = length3(axis);
			// The cross product vanishes when the X axes are parallel or opposite. It then gives
			// no direction to turn about, and dividing by its length would blow up.
			if (axisLength > 1e-6f)
			{
				const float factor = (1.0f - std::fabs(dot3(currentX, targetX))) * m_trackAngularTension.get() * deltaTime / axisLength;
				body->addTorque(axis * SimdScalar(factor), false);
			}
		}

		// Undoes the placement made at creation: back to model space, then from the capsule's
		// middle to the bone's start. This also replaces the tracked pose, so the output is where
		// the limb is, not where it is being pulled.
		poseTransforms[i] = inverseWorld * limb->getTransform() * alongBone(-length * 0.5f);
	}

	// A rag doll moves whether it is drawn or not.
	updateController = true;
}

// Appending nothing tells the caller that velocities are not known.
void RagDollPoseController::estimateVelocities(const Skeleton*, AlignedArray<BoneVelocity>&)
{
}

void RagDollPoseController::setEnable(bool enable)
{
	if (enable == m_enabled)
		return;
	// Limbs enter before their joints and leave after them, so an enabled joint does not act on
	// limbs that are switched off here.
	if (enable)
	{
		for (physics::Body* limb : m_limbs)
			limb->setEnable(true);
		for (physics::Joint* joint : m_joints)
			joint->setEnable(true);
	}
	else
	{
		for (physics::Joint* joint : m_joints)
			joint->setEnable(false);
		for (physics::Body* limb : m_limbs)
			limb->setEnable(false);
	}
	m_enabled = enable;
}

}
