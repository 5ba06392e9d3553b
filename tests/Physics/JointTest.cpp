#include <cmath>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>
#include "Physics/BallJoint.h"
#include "Physics/Bullet/BallJointBullet.h"
#include "Physics/Bullet/ConeTwistJointBullet.h"
#include "Physics/Bullet/HingeJointBullet.h"
#include "Physics/Desc/BallJointDesc.h"
#include "Physics/Desc/ConeTwistJointDesc.h"
#include "Physics/Desc/HingeJointDesc.h"
#include "Physics/HingeJoint.h"
#include "PhysicsTestSupport.h"

using namespace korvane;
using namespace korvane::physics;

namespace
{

Ref<DynamicBodyDesc> linkDesc()
{
	Ref<BoxShapeDesc> shape = new BoxShapeDesc();
	shape->setExtent(Vector4(0.1f, 0.4f, 0.1f, 0));
	Ref<DynamicBodyDesc> desc = new DynamicBodyDesc();
	desc->setShape(shape);
	desc->setAutoDeactivate(false);
	return desc;
}

float angleBetween(const Vector4& a, const Vector4& b)
{
	return std::acos(std::clamp(dot3(a, b) / (length3(a) * length3(b)), -1.0f, 1.0f));
}

}

TEST(PhysicsJointTest, BallJointAnchorIsAWorldPoint)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<Body> a = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 0, 0));
	Ref<Body> b = test::placeBody(manager, test::sphereDesc(0.5f), Transform(Vector4(2, 0, 0, 0), Quaternion::fromAxisAngle(Vector4(0, 0, 1, 0), 1.5707964f)));
	Ref<BallJointDesc> desc = new BallJointDesc();
	// Given in the frame of the transform: (1, 0, 0) moved by (0, 1, 0) is the world point (1, 1, 0).
	desc->setAnchor(Vector4(1, 0, 0, 1));
	Ref<BallJointBullet> joint = checkedCast<BallJointBullet>(manager->createJoint(desc, translation(0, 1, 0), a, b));
	ASSERT_TRUE(joint);
	expectNear(Vector4(1, 1, 0, 1), joint->getAnchor());

	joint->setAnchor(Vector4(1, 2, 3, 1));
	expectNear(Vector4(1, 2, 3, 1), joint->getAnchor());
	// In b's frame (at x = 2, turned a quarter about z): (1 − 2, 2, 3) turned back is (2, 1, 3).
	const btVector3 pivotB = joint->getConstraint()->getPivotInB();
	EXPECT_NEAR(2.0f, pivotB.x(), 1e-5f);
	EXPECT_NEAR(1.0f, pivotB.y(), 1e-5f);
	EXPECT_NEAR(3.0f, pivotB.z(), 1e-5f);
	EXPECT_EQ(a.ptr(), joint->getBody1().ptr());
	EXPECT_EQ(b.ptr(), joint->getBody2().ptr());
	manager->destroy();
}

TEST(PhysicsJointTest, BallJointToTheWorldHoldsItsBody)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<Body> a = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 0, 0));
	Ref<BallJointDesc> desc = new BallJointDesc();
	desc->setAnchor(Vector4(0, 1, 0, 1));
	Ref<Joint> joint = manager->createJoint(desc, Transform(), a, nullptr);
	ASSERT_TRUE(joint);
	EXPECT_FALSE(joint->getBody2());
	joint->setEnable(false);
	EXPECT_FALSE(joint->isEnable());
	joint->setEnable(true);
	for (int i = 0; i < 120; ++i)
		manager->update();
	// Hanging from (0, 1, 0) by its own centre's distance of 1.
	expectNear(Vector4(0, 1, 0, 1), checkedCast<BallJoint>(joint)->getAnchor(), 0.01f);
	EXPECT_NEAR(0.0f, a->getTransform().getTranslation().y, 0.01f);
	manager->destroy();
}

TEST(PhysicsJointTest, HingeAnswersInTheFirstBodysFrame)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	manager->setGravity(Vector4(0, 0, 0, 0));
	Ref<DynamicBody> a = test::placeBody<DynamicBody>(manager, test::sphereDesc(0.5f), translation(1, 0, 0));
	Ref<Body> b = test::placeBody(manager, test::boxDesc(Vector4(1, 1, 1, 0)), translation(3, 0, 0));
	Ref<HingeJointDesc> desc = new HingeJointDesc();
	desc->setAnchor(Vector4(2, 0, 0, 1));
	desc->setAxis(Vector4(0, 0, 1, 0));
	Ref<HingeJointBullet> hinge = checkedCast<HingeJointBullet>(manager->createJoint(desc, Transform(), a, b));
	ASSERT_TRUE(hinge);
	EXPECT_FALSE(hinge->getConstraint()->hasLimit());
	hinge->setEnable(true);
	expectNear(Vector4(1, 0, 0, 1), hinge->getAnchor());
	expectNear(Vector4(0, 0, 1, 0), hinge->getAxis());

	a->setAngularVelocity(Vector4(0, 0, 1, 0));
	a->setLinearVelocity(Vector4(0, -1, 0, 0));
	for (int i = 0; i < 30; ++i)
		manager->update();
	EXPECT_NE(0.0f, hinge->getAngle());
	EXPECT_EQ(0.0f, hinge->getAngleVelocity());
	expectNear(Vector4(1, 0, 0, 1), hinge->getAnchor());

	desc->setAngles(-0.5f, 0.5f);
	Ref<HingeJointBullet> limited = checkedCast<HingeJointBullet>(manager->createJoint(desc, Transform(), a, b));
	EXPECT_TRUE(limited->getConstraint()->hasLimit());
	manager->destroy();
}

// Anchors 0.5 apart along X at the bodies' centres, no velocity: the linear effective mass is
// 1 / (1 + 1) = 0.5 and the first solve gives body1 0.1 × 0.5 × 60 × 0.5 = 1.5 along +X.
TEST(PhysicsJointTest, ConeTwistCorrectsAnAnchorGap)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<DynamicBody> a = checkedCast<DynamicBody>(manager->createBody(test::sphereDesc(0.5f)));
	Ref<DynamicBody> b = checkedCast<DynamicBody>(manager->createBody(test::sphereDesc(0.5f)));
	Ref<ConeTwistJointDesc> desc = new ConeTwistJointDesc();
	desc->setConeAngle1(3.0f);
	desc->setTwistAngle(3.0f);
	Ref<ConeTwistJointBullet> joint = checkedCast<ConeTwistJointBullet>(manager->createJoint(desc, Transform(), a, b));
	ASSERT_TRUE(joint);
	b->setTransform(translation(0.5f, 0, 0));
	joint->prepare();
	joint->solve(1.0f / 60.0f);
	expectNear(Vector4(1.5f, 0, 0, 0), a->getLinearVelocity(), 1e-4f);
	expectNear(Vector4(-1.5f, 0, 0, 0), b->getLinearVelocity(), 1e-4f);
	expectNear(Vector4(0, 0, 0, 0), a->getAngularVelocity(), 1e-6f);
	manager->destroy();
}

// Twist axes 0.6 rad apart with a cone of 1.0 (half-angle 0.5): the swing impulse is
// m_swing × 0.1 × 0.1 × 60 about the swing axis t1 × t2. Unit spheres of mass 1 have inverse
// inertia 2.5, so m_swing = 1 / (2.5 + 2.5) = 0.2 and each body turns by 0.2 × 0.6 × 2.5 = 0.3 rad/s.
TEST(PhysicsJointTest, ConeTwistSwingBeyondTheCone)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<DynamicBody> a = checkedCast<DynamicBody>(manager->createBody(test::sphereDesc(1.0f)));
	Ref<DynamicBody> b = checkedCast<DynamicBody>(manager->createBody(test::sphereDesc(1.0f)));
	Ref<ConeTwistJointDesc> desc = new ConeTwistJointDesc();
	desc->setConeAngle1(1.0f);
	desc->setTwistAngle(6.0f);
	desc->setConeAxis(Vector4(1, 0, 0, 0));
	desc->setTwistAxis(Vector4(0, 1, 0, 0));
	Ref<ConeTwistJointBullet> joint = checkedCast<ConeTwistJointBullet>(manager->createJoint(desc, Transform(), a, b));
	ASSERT_TRUE(joint);
	// Turn body2 by 0.6 rad about +X: its twist axis leans from +Y toward +Z.
	b->setTransform(Transform(Vector4(0, 0, 0, 0), Quaternion::fromAxisAngle(Vector4(1, 0, 0, 0), 0.6f)));
	joint->prepare();
	joint->solve(1.0f / 60.0f);
	expectNear(Vector4(0.3f, 0, 0, 0), a->getAngularVelocity(), 1e-4f);
	expectNear(Vector4(-0.3f, 0, 0, 0), b->getAngularVelocity(), 1e-4f);

	// Within the cone nothing turns.
	a->setAngularVelocity(Vector4(0, 0, 0, 0));
	b->setAngularVelocity(Vector4(0, 0, 0, 0));
	b->setTransform(Transform(Vector4(0, 0, 0, 0), Quaternion::fromAxisAngle(Vector4(1, 0, 0, 0), 0.4f)));
	joint->prepare();
	joint->solve(1.0f / 60.0f);
	expectNear(Vector4(0, 0, 0, 0), a->getAngularVelocity(), 1e-6f);
	manager->destroy();
}

TEST(PhysicsJointTest, ConeTwistSolvesInEveryIterationAndKeepsItsImpulses)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<DynamicBody> body = test::placeBody<DynamicBody>(manager, linkDesc(), translation(0, 0, 0));
	Ref<ConeTwistJointDesc> desc = new ConeTwistJointDesc();
	desc->setAnchor(Vector4(0, 0.5f, 0, 1));
	desc->setTwistAxis(Vector4(0, 1, 0, 0));
	desc->setConeAngle1(1.0f);
	desc->setTwistAngle(1.0f);
	Ref<ConeTwistJointBullet> joint = checkedCast<ConeTwistJointBullet>(manager->createJoint(desc, Transform(), body, nullptr));
	ASSERT_TRUE(joint);
	joint->setEnable(true);
	manager->update();
	EXPECT_EQ(manager->getDynamicsWorld()->getSolverInfo().m_numIterations, joint->getConstraint()->getSolveCount());
	EXPECT_EQ(10, joint->getConstraint()->getSolveCount());

	// Impulses given inside the solver reach the body: after a second it still hangs at its anchor.
	for (int i = 0; i < 59; ++i)
		manager->update();
	EXPECT_NEAR(0.0f, body->getTransform().getTranslation().y, 0.01f);
	manager->destroy();
}

// A chain of five links hung from the world, kicked sideways and twisted, for 10 s.
TEST(PhysicsJointTest, ConeTwistChainHoldsAnchorsAndLimits)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	const int count = 5;
	const float coneAngle = 0.2f;
	const float twistAngle = 0.1f;
	// The limits are soft (a tenth of the error corrected per step), so a kick overshoots them a little.
	const float limitTolerance = 0.03f;
	std::vector<Ref<DynamicBody>> links;
	for (int i = 0; i < count; ++i)
		links.push_back(test::placeBody<DynamicBody>(manager, linkDesc(), translation(0, -float(i), 0)));

	Ref<ConeTwistJointDesc> desc = new ConeTwistJointDesc();
	desc->setTwistAxis(Vector4(0, 1, 0, 0));
	desc->setConeAxis(Vector4(1, 0, 0, 0));
	desc->setConeAngle1(coneAngle);
	desc->setTwistAngle(twistAngle);
	struct Link
	{
		Ref<ConeTwistJointBullet> joint;
		Body* body1;
		Body* body2;
		Vector4 anchor1;
		Vector4 anchor2;
	};
	std::vector<Link> joints;
	for (int i = 0; i < count; ++i)
	{
		// The joint above link i lies half a link above its centre.
		const Transform at = translation(0, 0.5f - float(i), 0);
		Body* upper = i > 0 ? links[i - 1].ptr() : nullptr;
		Body* lower = links[i];
		Ref<ConeTwistJointBullet> joint = checkedCast<ConeTwistJointBullet>(manager->createJoint(desc, at, lower, upper));
		ASSERT_TRUE(joint);
		joint->setEnable(true);
		joints.push_back({ joint, lower, upper, Vector4(0, 0.5f, 0, 1), Vector4(0, -0.5f, 0, 1) });
	}
	links.back()->setLinearVelocity(Vector4(0.6f, 0, 0.3f, 0));
	links.back()->setAngularVelocity(Vector4(0, 1.6f, 0, 0));
	links[2]->setAngularVelocity(Vector4(0, -1.2f, 0, 0));

	float worstGap = 0.0f, worstSwing = 0.0f, worstTwist = 0.0f;
	for (int stepIndex = 0; stepIndex < 600; ++stepIndex)
	{
		manager->update();
		for (const Link& link : joints)
		{
			const Transform t1 = link.body1->getTransform();
			const Vector4 a1 = t1 * link.anchor1;
			const Vector4 a2 = link.body2 ? link.body2->getTransform() * link.anchor2 : Vector4(0, 0.5f, 0, 1);
			worstGap = std::max(worstGap, length3(a1 - a2));

			const Transform t2 = link.body2 ? link.body2->getTransform() : Transform();
			const Vector4 twist1 = t1.rotate(Vector4(0, 1, 0, 0));
			const Vector4 twist2 = t2.rotate(Vector4(0, 1, 0, 0));
			worstSwing = std::max(worstSwing, angleBetween(twist1, twist2));
			// Twist: the relative rotation's part about the twist axis, from its quaternion.
			const Quaternion relative = t2.getRotation().conjugate() * t1.getRotation();
			const float twist = 2.0f * std::atan2(std::fabs(relative.y), std::fabs(relative.w));
			worstTwist = std::max(worstTwist, twist);
		}
	}
	EXPECT_LT(worstGap, 0.01f);
	EXPECT_LT(worstSwing, coneAngle * 0.5f + limitTolerance);
	EXPECT_LT(worstTwist, twistAngle * 0.5f + limitTolerance);
	// The kick had to reach the limits for them to mean anything.
	EXPECT_GT(worstSwing, coneAngle * 0.5f - limitTolerance);
	EXPECT_GT(worstTwist, twistAngle * 0.5f - limitTolerance);
	manager->destroy();
}

namespace
{

//! A link 0.8 long along X, hung by its left end (x − 0.5 from its centre) from the joint.
Ref<DynamicBodyDesc> horizontalLinkDesc(float damping)
{
	Ref<BoxShapeDesc> shape = new BoxShapeDesc();
	shape->setExtent(Vector4(0.4f, 0.1f, 0.1f, 0));
	Ref<DynamicBodyDesc> desc = new DynamicBodyDesc();
	desc->setShape(shape);
	desc->setAutoDeactivate(false);
	desc->setLinearDamping(damping);
	desc->setAngularDamping(damping);
	return desc;
}

//! Twist axis along X, cone axis along Y, a cone of coneAngle1 (half of it each way).
Ref<ConeTwistJointDesc> horizontalJointDesc(float coneAngle1)
{
	Ref<ConeTwistJointDesc> desc = new ConeTwistJointDesc();
	desc->setTwistAxis(Vector4(1, 0, 0, 0));
	desc->setConeAxis(Vector4(0, 1, 0, 0));
	desc->setConeAngle1(coneAngle1);
	desc->setTwistAngle(1.0f);
	return desc;
}

}

// A link held level by its end falls into its swing limit under gravity. Limits that answered
// the velocities from before the point impulses blew this up at step 16.
TEST(PhysicsJointTest, ConeTwistLinkFallingIntoItsSwingLimitStaysAtIt)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<DynamicBody> link = test::placeBody<DynamicBody>(manager, horizontalLinkDesc(0.0f), translation(0.5f, 0, 0));
	Ref<Joint> joint = manager->createJoint(horizontalJointDesc(1.0f), Transform(), link, nullptr);
	ASSERT_TRUE(joint);
	joint->setEnable(true);

	float worstGap = 0.0f, worstSwing = 0.0f, swing = 0.0f;
	for (int i = 0; i < 600; ++i)
	{
		manager->update();
		const Transform t = link->getTransform();
		worstGap = std::max(worstGap, length3(t * Vector4(-0.5f, 0, 0, 1) - Vector4(0, 0, 0, 1)));
		swing = angleBetween(t.rotate(Vector4(1, 0, 0, 0)), Vector4(1, 0, 0, 0));
		worstSwing = std::max(worstSwing, swing);
	}
	EXPECT_LT(worstGap, 0.01f);
	EXPECT_LT(worstSwing, 0.5f + 0.05f);
	EXPECT_NEAR(0.5f, swing, 0.01f);
	EXPECT_LT(length3(link->getAngularVelocity()), 10.0f);
	manager->destroy();
}

// Six links hung level from the world, each joint limited to 0.5 rad, damped until they rest:
// gravity holds every joint against its limit. The limits are soft (a tenth of the error per
// step, nothing accumulated), so the chain rests about 0.17 rad past them; limits that used the
// velocities from before the point impulses left it jittering 0.25 rad past.
TEST(PhysicsJointTest, ConeTwistChainRestsNearItsSwingLimits)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	const int count = 6;
	std::vector<Ref<DynamicBody>> links;
	for (int i = 0; i < count; ++i)
		links.push_back(test::placeBody<DynamicBody>(manager, horizontalLinkDesc(0.5f), translation(float(i) + 0.5f, 0, 0)));
	Ref<ConeTwistJointDesc> desc = horizontalJointDesc(1.0f);
	for (int i = 0; i < count; ++i)
	{
		Ref<Joint> joint = manager->createJoint(desc, translation(float(i), 0, 0), links[i], i > 0 ? links[i - 1].ptr() : nullptr);
		ASSERT_TRUE(joint);
		joint->setEnable(true);
	}

	auto worstSwing = [&]() {
		float worst = 0.0f;
		for (int i = 0; i < count; ++i)
		{
			const Vector4 axis = links[i]->getTransform().rotate(Vector4(1, 0, 0, 0));
			const Vector4 upper = i > 0 ? links[i - 1]->getTransform().rotate(Vector4(1, 0, 0, 0)) : Vector4(1, 0, 0, 0);
			worst = std::max(worst, angleBetween(axis, upper));
		}
		return worst;
	};
	for (int i = 0; i < 1200; ++i)
		manager->update();
	float lowest = worstSwing(), highest = lowest;
	for (int i = 0; i < 60; ++i)
	{
		manager->update();
		lowest = std::min(lowest, worstSwing());
		highest = std::max(highest, worstSwing());
	}
	// At rest, and past the limit by less than before.
	EXPECT_LT(highest - lowest, 0.001f);
	EXPECT_GT(lowest, 0.5f);
	EXPECT_LT(highest, 0.5f + 0.2f);
	manager->destroy();
}

// A zero-length twist axis has no swing angle: nothing turns a resting body.
TEST(PhysicsJointTest, ConeTwistWithoutTwistAxisGivesNoSwing)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	manager->setGravity(Vector4(0, 0, 0, 0));
	Ref<DynamicBody> link = test::placeBody<DynamicBody>(manager, linkDesc(), translation(0, 0, 0));
	Ref<ConeTwistJointDesc> desc = new ConeTwistJointDesc();
	desc->setAnchor(Vector4(0, 0.5f, 0, 1));
	desc->setTwistAxis(Vector4(0, 0, 0, 0));
	desc->setConeAngle1(0.5f);
	desc->setTwistAngle(0.5f);
	Ref<Joint> joint = manager->createJoint(desc, Transform(), link, nullptr);
	ASSERT_TRUE(joint);
	joint->setEnable(true);
	for (int i = 0; i < 30; ++i)
		manager->update();
	expectNear(Vector4(0, 0, 0, 0), link->getAngularVelocity(), 1e-4f);
	expectNear(Vector4(0, 0, 0, 0), link->getTransform().getTranslation(), 1e-4f);
	manager->destroy();
}
