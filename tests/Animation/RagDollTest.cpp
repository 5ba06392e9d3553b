#include <algorithm>
#include <cmath>
#include "Animation/RagDoll/RagDollPoseController.h"
#include "Animation/RagDoll/RagDollPoseControllerData.h"
#include "Animation/SkeletonUtils.h"
#include "Animation/AnimationTestSupport.h"
#include "Common/LogCapture.h"
#include "Common/RoundTrip.h"
#include "Physics/BallJoint.h"
#include "Physics/Body.h"
#include "Physics/Bullet/PhysicsManagerBullet.h"
#include "Physics/ConeTwistJoint.h"
#include "Physics/Desc/BoxShapeDesc.h"
#include "Physics/Desc/StaticBodyDesc.h"
#include "Physics/DynamicBody.h"
#include "Physics/Joint.h"

namespace korvane::animation::test
{
namespace
{

/*! A torso 3 long from (0, 0, −2) along +Z and a leg 1 long continuing it, both of radius 0.15; the
 * leg's joint is limited (cones 0.6, twist 0.8).
 */
Ref<Skeleton> twoBones()
{
	Ref<Skeleton> skeleton = makeSkeleton({ makeBone(L"Torso", -1, Vector4(0, 0, -2, 1), 3.0f, Quaternion::identity(), 0.15f),
		makeBone(L"Leg", 0, Vector4(0, 0, 0, 1), 1.0f, Quaternion::identity(), 0.15f) });
	skeleton->getBone(1)->setEnableLimits(true);
	skeleton->getBone(1)->setConeLimit(Vector2(0.6f, 0.6f));
	skeleton->getBone(1)->setTwistLimit(0.8f);
	return skeleton;
}

class RagDollTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_physics = new physics::PhysicsManagerBullet();
		ASSERT_TRUE(m_physics->create(1.0f / 60.0f));
	}

	void TearDown() override
	{
		m_physics->destroy();
	}

	Ref<RagDollPoseController> create(RagDollPoseControllerData* data, const Skeleton* skeleton, const Transform& world)
	{
		// Held, so data made for the call is freed after it.
		Ref<RagDollPoseControllerData> held(data);
		return checkedCast<RagDollPoseController>(data->createInstance(nullptr, m_physics, skeleton, world));
	}

	//! A static box of the given half extents centred at the point.
	void addBox(const Vector4& extent, const Vector4& centre)
	{
		Ref<physics::BoxShapeDesc> shape = new physics::BoxShapeDesc();
		shape->setExtent(extent);
		Ref<physics::StaticBodyDesc> desc = new physics::StaticBodyDesc();
		desc->setShape(shape);
		Ref<physics::Body> box = m_physics->createBody(desc);
		ASSERT_TRUE(box);
		box->setTransform(translation(centre.x, centre.y, centre.z));
		box->setEnable(true);
		m_keep.push_back(box);
	}

	int32_t bodyCount() const
	{
		int32_t count = 0, active = 0;
		m_physics->getBodyCount(count, active);
		return count;
	}

	Ref<physics::PhysicsManagerBullet> m_physics;
	std::vector<Ref<physics::Body>> m_keep;
};

TEST_F(RagDollTest, LimbsAndJointsOfTwoBones)
{
	Ref<Skeleton> skeleton = twoBones();
	Ref<RagDollPoseControllerData> data = new RagDollPoseControllerData();
	data->setFixateBones(true);
	const Transform world(Vector4(0, 3, 0, 0), aboutX(0.3f));
	Ref<RagDollPoseController> controller = create(data, skeleton, world);
	ASSERT_TRUE(controller);
	EXPECT_TRUE(controller->isEnable());

	ASSERT_EQ(2u, controller->getLimbs().size());
	AlignedArray<Transform> rest;
	computeBoneTransforms(skeleton, rest);
	for (uint32_t i = 0; i < 2; ++i)
	{
		const float length = skeleton->getBone(i)->getLength().get();
		// The capsule's centre half-way along its bone.
		expectNear(world * rest[i] * translation(0, 0, length * 0.5f), controller->getLimbs()[i]->getTransform(), 1e-5f);
		EXPECT_TRUE(controller->getLimbs()[i]->isEnable());
	}

	// The root pinned to the world by a ball joint, the limited leg joined by a cone-twist joint.
	ASSERT_EQ(2u, controller->getJoints().size());
	EXPECT_TRUE(checkedCast<physics::BallJoint>(controller->getJoints()[0]));
	EXPECT_EQ(controller->getLimbs()[0], controller->getJoints()[0]->getBody1().ptr());
	EXPECT_EQ(nullptr, controller->getJoints()[0]->getBody2().ptr());
	EXPECT_TRUE(checkedCast<physics::ConeTwistJoint>(controller->getJoints()[1]));
	EXPECT_EQ(controller->getLimbs()[0], controller->getJoints()[1]->getBody1().ptr());
	EXPECT_EQ(controller->getLimbs()[1], controller->getJoints()[1]->getBody2().ptr());
	controller->destroy();
	EXPECT_TRUE(controller->getLimbs().empty());
	EXPECT_TRUE(controller->getJoints().empty());
	EXPECT_EQ(0, bodyCount());
}

// A root bone without fixation simply has no joint: the rag doll is made all the same.
TEST_F(RagDollTest, FreeRootHasNoJoint)
{
	Ref<RagDollPoseControllerData> data = new RagDollPoseControllerData();
	Ref<RagDollPoseController> controller = create(data, twoBones(), Transform());
	ASSERT_TRUE(controller);
	ASSERT_EQ(1u, controller->getJoints().size());
	EXPECT_TRUE(checkedCast<physics::ConeTwistJoint>(controller->getJoints()[0]));

	// Without limits the leg's joint is a ball joint.
	Ref<Skeleton> loose = makeChain(3);
	Ref<RagDollPoseController> chain = create(data, loose, Transform());
	ASSERT_TRUE(chain);
	ASSERT_EQ(2u, chain->getJoints().size());
	for (physics::Joint* joint : chain->getJoints())
		EXPECT_TRUE(checkedCast<physics::BallJoint>(joint));
	controller->destroy();
	chain->destroy();
}

TEST_F(RagDollTest, CreationFailuresLeaveNothingBehind)
{
	Ref<RagDollPoseControllerData> data = new RagDollPoseControllerData();
	EXPECT_FALSE(data->createInstance(nullptr, nullptr, twoBones(), Transform()));

	// The second limb cannot be made: the first goes with the controller.
	Ref<Skeleton> skeleton = twoBones();
	skeleton->getBone(1)->setRadius(SimdScalar(std::nanf("")));
	korvane::test::LogCapture errors;
	EXPECT_FALSE(create(data, skeleton, Transform()));
	EXPECT_FALSE(errors.lines().empty());
	EXPECT_EQ(0, bodyCount());
}

TEST_F(RagDollTest, ZeroLengthBoneGivesAZeroLengthCapsuleAtItsOrigin)
{
	Ref<Skeleton> skeleton = makeSkeleton({ makeBone(L"Dot", -1, Vector4(1, 2, 3, 1), 0.0f, Quaternion::identity(), 0.1f) });
	Ref<RagDollPoseController> controller = create(new RagDollPoseControllerData(), skeleton, Transform());
	ASSERT_TRUE(controller);
	expectNear(Vector4(1, 2, 3, 0), controller->getLimbs()[0]->getTransform().getTranslation());
	controller->destroy();
}

TEST_F(RagDollTest, SwitchingOnAndOff)
{
	Ref<RagDollPoseControllerData> data = new RagDollPoseControllerData();
	data->setEnabled(false);
	Ref<RagDollPoseController> controller = create(data, twoBones(), Transform());
	ASSERT_TRUE(controller);
	EXPECT_FALSE(controller->isEnable());
	EXPECT_FALSE(controller->getLimbs()[0]->isEnable());
	controller->setEnable(false);
	EXPECT_FALSE(controller->getJoints()[0]->isEnable());

	controller->setEnable(true);
	controller->setEnable(true);
	EXPECT_TRUE(controller->isEnable());
	for (physics::Body* limb : controller->getLimbs())
		EXPECT_TRUE(limb->isEnable());
	EXPECT_TRUE(controller->getJoints()[0]->isEnable());

	controller->setEnable(false);
	for (physics::Body* limb : controller->getLimbs())
		EXPECT_FALSE(limb->isEnable());
	EXPECT_FALSE(controller->getJoints()[0]->isEnable());
	controller->destroy();
}

// Without tracking, the pose is the limbs moved back into the entity's space, each bone's origin
// half a length behind its capsule's centre; a rag doll asks to be evaluated at every update.
TEST_F(RagDollTest, EvaluateReadsTheLimbsBack)
{
	Ref<Skeleton> skeleton = twoBones();
	const Transform world(Vector4(2, 5, 1, 0), aboutZ(0.7f));
	Ref<RagDollPoseControllerData> data = new RagDollPoseControllerData();
	data->setAutoDeactivate(false);
	Ref<RagDollPoseController> controller = create(data, skeleton, world);
	ASSERT_TRUE(controller);

	AlignedArray<Transform> rest, pose;
	computeBoneTransforms(skeleton, rest);
	bool update = false;
	controller->evaluate(1.0f / 60.0f, world, skeleton, rest, pose, update);
	EXPECT_TRUE(update);
	ASSERT_EQ(2u, pose.size());
	for (uint32_t i = 0; i < 2; ++i)
		expectNear(rest[i], pose[i], 1e-5f);

	// After a fall, the origins are still half a length behind the capsules' centres.
	for (int i = 0; i < 30; ++i)
		m_physics->update();
	controller->evaluate(1.0f / 60.0f, world, skeleton, rest, pose, update);
	for (uint32_t i = 0; i < 2; ++i)
	{
		const float length = skeleton->getBone(i)->getLength().get();
		expectNear(controller->getLimbs()[i]->getTransform(), world * pose[i] * translation(0, 0, length * 0.5f), 1e-4f);
	}
	EXPECT_LT(pose[0].getTranslation().y, rest[0].getTranslation().y - 0.1f);
	controller->destroy();
}

// Moving the entity carries every limb by the change of its world transform, rotations included,
// and every later move starts from the last one.
TEST_F(RagDollTest, MovingTheEntityMovesEveryLimb)
{
	Ref<Skeleton> skeleton = twoBones();
	const Transform first(Vector4(1, 2, 3, 0), Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), 0.9f));
	Ref<RagDollPoseControllerData> data = new RagDollPoseControllerData();
	data->setEnabled(false);
	Ref<RagDollPoseController> controller = create(data, skeleton, first);
	ASSERT_TRUE(controller);
	AlignedArray<Transform> rest, before, after;
	computeBoneTransforms(skeleton, rest);
	bool update = false;
	controller->evaluate(0.0f, first, skeleton, rest, before, update);

	const Transform moves[] = {
		Transform(Vector4(-4, 0, 1, 0), aboutX(1.3f) * aboutZ(0.4f)),
		Transform(Vector4(-4, 0, 1, 0), aboutX(1.3f) * aboutZ(0.4f)),
		Transform(Vector4(0, 7, 0, 0), Quaternion::identity()),
	};
	Transform previous = first;
	for (const Transform& move : moves)
	{
		std::vector<Transform> limbs;
		for (physics::Body* limb : controller->getLimbs())
			limbs.push_back(limb->getTransform());
		controller->setTransform(move);
		for (uint32_t i = 0; i < 2; ++i)
			expectNear(move * previous.inverse() * limbs[i], controller->getLimbs()[i]->getTransform(), 1e-4f);
		// Seen from the entity, nothing moved.
		controller->evaluate(0.0f, move, skeleton, rest, after, update);
		for (uint32_t i = 0; i < 2; ++i)
			expectNear(before[i], after[i], 1e-4f);
		previous = move;
	}
	controller->destroy();
}

// Tracking: springs pull both ends of each limb towards the tracked pose, with a factor clamped at 10.
TEST_F(RagDollTest, TrackingSpringsAreClampedAtTen)
{
	m_physics->setGravity(Vector4(0, 0, 0, 0));
	Ref<Skeleton> skeleton = makeSkeleton({ makeBone(L"Rod", -1, Vector4(0, 0, 0, 1), 1.0f, Quaternion::identity(), 0.1f) });
	// The tracked pose is the rod one unit along +X: both springs pull with 10 × (1, 0, 0).
	Ref<FixedPoseController> tracked = new FixedPoseController(transforms({ translation(1, 0, 0) }));
	Ref<RagDollPoseController> tracking = new RagDollPoseController();
	RagDollPoseController::Settings settings;
	settings.autoDeactivate = false;
	settings.linearDamping = 0.0f;
	settings.angularDamping = 0.0f;
	settings.trackLinearTension = 1e6f;
	settings.trackAngularTension = 1e6f;
	AlignedArray<Transform> rest;
	computeBoneTransforms(skeleton, rest);
	AlignedArray<BoneVelocity> velocities;
	ASSERT_TRUE(tracking->create(m_physics, skeleton, Transform(), rest, velocities, settings, tracked));
	// Made at the tracked pose: move it back to the origin to give the springs their error.
	tracking->getLimbs()[0]->setTransform(translation(0, 0, 0.5f));
	EXPECT_EQ(1, tracked->evaluations);

	AlignedArray<Transform> pose;
	bool update = false;
	tracking->evaluate(1.0f / 60.0f, Transform(), skeleton, rest, pose, update);
	EXPECT_EQ(2, tracked->evaluations);
	m_physics->update();
	auto* body = checkedCast<physics::DynamicBody>(tracking->getLimbs()[0]);
	ASSERT_TRUE(body);
	expectNear(Vector4(20.0f / 60.0f, 0, 0, 0), body->getLinearVelocity(), 1e-4f);
	expectNear(Vector4(0, 0, 0, 0), body->getAngularVelocity(), 1e-4f);
	tracking->destroy();
}

TEST_F(RagDollTest, WithoutTensionTheTrackedPoseIsOnlyEvaluated)
{
	Ref<Skeleton> skeleton = makeSkeleton({ makeBone(L"Rod", -1, Vector4(0, 0, 0, 1), 1.0f, Quaternion::identity(), 0.1f) });
	Ref<FixedPoseController> tracked = new FixedPoseController(transforms({ translation(0, 5, 0) }));
	Ref<RagDollPoseController> controller = new RagDollPoseController();
	RagDollPoseController::Settings settings;
	settings.autoDeactivate = false;
	settings.linearDamping = 0.0f;
	AlignedArray<Transform> rest, pose;
	computeBoneTransforms(skeleton, rest);
	AlignedArray<BoneVelocity> velocities;
	ASSERT_TRUE(controller->create(m_physics, skeleton, Transform(), rest, velocities, settings, tracked));
	bool update = false;
	for (int i = 0; i < 10; ++i)
	{
		controller->evaluate(1.0f / 60.0f, Transform(), skeleton, rest, pose, update);
		m_physics->update();
	}
	EXPECT_EQ(11, tracked->evaluations);
	auto* body = checkedCast<physics::DynamicBody>(controller->getLimbs()[0]);
	// Free fall under the library's default gravity.
	EXPECT_NEAR(-10.0f * 10.0f / 60.0f, body->getLinearVelocity().y, 1e-3f);
	controller->destroy();
	EXPECT_EQ(1, tracked->destroyed);
}

/*! The two-bone rag doll, its leg bent down 0.45 at creation, falls 0.85 onto a box. Lying on the
 * box would straighten the leg by more than its twist limit allows (half of 0.8): the joint holds it
 * there, loaded by the torso's weight, until the limbs rest and the library puts them to sleep. The
 * joint's angles are measured as the joint limits them, from the placement at creation: the swing
 * between the two limbs' twist axes (the bones' X axes; half the cone angle at most) and the turn
 * about that axis (half the twist angle at most).
 *
 * The joint's limits are soft (a tenth of the error corrected per step), so the impact drives the
 * leg briefly past its limit (0.048 rad measured here); at rest it lies within 0.03 rad of it.
 */
TEST_F(RagDollTest, FallsOntoABoxAndRestsWithinItsLimits)
{
	addBox(Vector4(1, 0.5f, 4, 0), Vector4(0, -0.5f, 0, 1));
	Ref<Skeleton> skeleton = twoBones();
	skeleton->getBone(1)->setOrientation(aboutX(0.45f));
	Ref<RagDollPoseController> controller = create(new RagDollPoseControllerData(), skeleton, translation(0, 1, 0));
	ASSERT_TRUE(controller);
	physics::Body* torso = controller->getLimbs()[0];
	physics::Body* leg = controller->getLimbs()[1];
	// Made asleep, as rag dolls that deactivate themselves are: wake them to let them fall.
	EXPECT_FALSE(torso->isActive());
	torso->setActive(true);
	leg->setActive(true);
	const Quaternion atCreation = torso->getTransform().getRotation().conjugate() * leg->getTransform().getRotation();

	struct Angles
	{
		float swing;
		float twist;
	};
	auto measure = [&]() {
		const Quaternion relative = atCreation.conjugate() * torso->getTransform().getRotation().conjugate() * leg->getTransform().getRotation();
		const Vector4 axis = relative.rotate(Vector4(1, 0, 0, 0));
		return Angles{ std::acos(std::clamp(axis.x, -1.0f, 1.0f)), 2.0f * std::atan2(std::fabs(relative.x), std::fabs(relative.w)) };
	};

	float worstSwing = 0.0f, worstTwist = 0.0f, worstGap = 0.0f;
	for (int step = 0; step < 540; ++step)
	{
		m_physics->update();
		const Angles angles = measure();
		worstSwing = std::max(worstSwing, angles.swing);
		worstTwist = std::max(worstTwist, angles.twist);
		// The torso's end and the leg's start are the joint's anchor.
		worstGap = std::max(worstGap, length3(torso->getTransform() * Vector4(0, 0, 1.5f, 1) - leg->getTransform() * Vector4(0, 0, -0.5f, 1)));
	}
	EXPECT_LT(worstSwing, 0.3f + 0.06f);
	EXPECT_LT(worstTwist, 0.4f + 0.06f);
	EXPECT_LT(worstGap, 0.02f);

	// At rest: asleep, still through the last second, on the box and within 0.03 rad of the limits,
	// the leg held at its twist limit.
	EXPECT_FALSE(torso->isActive());
	EXPECT_FALSE(leg->isActive());
	const Transform rested = leg->getTransform();
	for (int step = 0; step < 60; ++step)
	{
		m_physics->update();
		const Angles angles = measure();
		EXPECT_LT(angles.swing, 0.3f + 0.03f);
		EXPECT_NEAR(0.4f, angles.twist, 0.03f);
		expectNear(rested, leg->getTransform(), 1e-6f);
	}
	EXPECT_NEAR(0.15f, leg->getTransform().getTranslation().y, 0.05f);
	EXPECT_NEAR(0.15f, torso->getTransform().getTranslation().y, 0.05f);
	controller->destroy();
}

TEST_F(RagDollTest, DescriptionVersions)
{
	Ref<RagDollPoseControllerData> data = new RagDollPoseControllerData();
	EXPECT_EQ(0xFFFFFFFFu, data->getCollisionGroup());
	EXPECT_TRUE(data->getAutoDeactivate());
	EXPECT_TRUE(data->getEnabled());
	EXPECT_FALSE(data->getFixateBones());
	EXPECT_EQ(1.0f, data->getLimbMass());
	EXPECT_EQ(0.1f, data->getLinearDamping());
	EXPECT_EQ(0.1f, data->getAngularDamping());

	data->setCollisionGroup(6);
	data->setFixateBones(true);
	data->setLimbMass(2.5f);
	data->setTrackPoseController(new RagDollPoseControllerData());
	data->setTrackLinearTension(3.0f);
	for (bool xml : { false, true })
	{
		Ref<RagDollPoseControllerData> read = korvane::test::roundTrip<RagDollPoseControllerData>(data, xml);
		ASSERT_TRUE(read);
		EXPECT_EQ(6u, read->getCollisionGroup());
		EXPECT_TRUE(read->getFixateBones());
		EXPECT_EQ(2.5f, read->getLimbMass());
		EXPECT_TRUE(checkedCast<RagDollPoseControllerData>(read->getTrackPoseController()));
		EXPECT_EQ(3.0f, read->getTrackLinearTension());
	}

	// Version 0 carries no members at all.
	const std::string xml =
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"korvane.animation.RagDollPoseControllerData\" version=\"0\"/>\n";
	Ref<RagDollPoseControllerData> old = korvane::test::readXml<RagDollPoseControllerData>(xml);
	ASSERT_TRUE(old);
	EXPECT_EQ(1.0f, old->getLimbMass());
	EXPECT_FALSE(old->getTrackPoseController());
}

}
}
