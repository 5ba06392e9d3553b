/*
 * Feeds NaN, infinities and finite but impossible values into bodies, the physics manager, joints
 * and queries, and checks that each call is refused with one exact log line. The body tests build
 * a small scene, record a body's state, make the bad call, compare the state bit for bit, then
 * step the world to see that nothing spread. The creation tests pass descriptions with a single
 * bad value each, then query the world to prove that no body was left behind. Helpers at the top
 * do the log capture and state comparison for the tests.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Physics/BallJoint.h"
#include "Physics/Bullet/DynamicBodyBullet.h"
#include "Physics/Desc/BallJointDesc.h"
#include "Physics/Desc/CapsuleShapeDesc.h"
#include "Physics/Desc/ConeTwistJointDesc.h"
#include "Physics/Desc/CylinderShapeDesc.h"
#include "Physics/Desc/HingeJointDesc.h"
#include "PhysicsTestSupport.h"

using namespace korvane;
using namespace korvane::physics;

namespace
{

// The three values take different paths through a careless check: NaN fails every ordered
// comparison, while an infinity passes a test such as v == v. Each is therefore run through the
// full set of cases.
const float NotFinite[] = {
	std::numeric_limits<float>::quiet_NaN(),
	std::numeric_limits<float>::infinity(),
	-std::numeric_limits<float>::infinity(),
};

// Looks at w as well, so a vector whose x, y and z are fine still fails when only its fourth
// component is NaN or infinite.
bool isFinite(const Vector4& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// Covers the whole state: translation, rotation and both velocities. The quaternion is repacked as
// a Vector4 so that the overload above can test its four parts.
bool isFinite(const DynamicBodyState& state)
{
	const Quaternion& q = state.getTransform().getRotation();
	return isFinite(state.getTransform().getTranslation()) && isFinite(Vector4(q.x, q.y, q.z, q.w))
		&& isFinite(state.getLinearVelocity()) && isFinite(state.getAngularVelocity());
}

// The tolerance of zero is deliberate: a refused call must not touch the state at all, not even by
// a rounding step. Rotations are compared part by part, so q and -q would count as different
// although they turn a body the same way.
void expectSameState(const DynamicBodyState& expected, const DynamicBodyState& actual)
{
	expectNear(expected.getTransform().getTranslation(), actual.getTransform().getTranslation(), 0.0f);
	const Quaternion& e = expected.getTransform().getRotation();
	const Quaternion& a = actual.getTransform().getRotation();
	expectNear(Vector4(e.x, e.y, e.z, e.w), Vector4(a.x, a.y, a.z, a.w), 0.0f);
	expectNear(expected.getLinearVelocity(), actual.getLinearVelocity(), 0.0f);
	expectNear(expected.getAngularVelocity(), actual.getAngularVelocity(), 0.0f);
}

//! Runs call under a log capture and expects exactly the one line given.
void expectOneLine(const std::function<void()>& call, const wchar_t* line)
{
	// The capture lives only for this helper, so messages logged by earlier setup or by later
	// updates are not counted.
	test::LogCapture errors;
	call();
	// Has to be an ASSERT, because the next line indexes the first entry and an empty list would
	// be read out of bounds. It returns from this helper only, so the calling test carries on with
	// its next check.
	ASSERT_EQ(1u, errors.lines().size());
	EXPECT_EQ(line, errors.lines()[0]);
}

}

// Each input is refused where it comes in; the body and its neighbour go on as if it had never
// been given, instead of leaving the simulation or turning NaN through their contact.
TEST(PhysicsNonFiniteInputTest, BodiesRefuseItAndStayInTheSimulation)
{
	// The trailing underscore keeps this local from hiding the Transform type, which the lambdas
	// below still need by that name.
	const wchar_t* Transform_ = L"Setting body transform failed; position or rotation is not finite";
	const wchar_t* Velocity = L"Setting body velocity failed; velocity is not finite";
	const wchar_t* Force = L"Adding force to body failed; force or position is not finite";
	const wchar_t* Torque = L"Adding torque to body failed; torque is not finite";
	const wchar_t* Impulse = L"Adding impulse to body failed; impulse is not finite";
	const wchar_t* ImpulseAt = L"Adding impulse to body failed; impulse or position is not finite";
	const wchar_t* Mass = L"Setting body mass failed; mass or inertia is not finite";
	const wchar_t* State = L"Setting body state failed; transform or velocity is not finite";

	for (float v : NotFinite)
	{
		SCOPED_TRACE(v);
		const Vector4 bad(v, 0, 0, 0);
		// One bad call and its expected log line; the name only labels a failure through
		// SCOPED_TRACE.
		struct Case
		{
			const char* name;
			std::function<void(DynamicBody*)> call;
			const wchar_t* line;
		};
		// Each entry has one bad argument and leaves the others finite, so the refusal can only
		// come from that argument. The point of application comes first in addForceAt and
		// addImpulse, so "force" spoils the second argument and "force position" the first. In
		// "local force position" only w is bad. The lambdas hold bad and v by reference, which is
		// fine because the array is used up within the same pass of the loop.
		const Case cases[] = {
			{ "position", [&](DynamicBody* b) { b->setTransform(Transform(bad, Quaternion::identity())); }, Transform_ },
			{ "rotation", [&](DynamicBody* b) { b->setTransform(Transform(Vector4(0, 1, 0, 0), Quaternion(0, v, 0, 1))); }, Transform_ },
			{ "linear velocity", [&](DynamicBody* b) { b->setLinearVelocity(bad); }, Velocity },
			{ "angular velocity", [&](DynamicBody* b) { b->setAngularVelocity(bad); }, Velocity },
			{ "force", [&](DynamicBody* b) { b->addForceAt(Vector4(0, 1, 0, 1), bad, false); }, Force },
			{ "force position", [&](DynamicBody* b) { b->addForceAt(bad.asPoint(), Vector4(1, 0, 0, 0), false); }, Force },
			{ "local force position", [&](DynamicBody* b) { b->addForceAt(Vector4(0, 0, 0, v), Vector4(1, 0, 0, 0), true); }, Force },
			{ "torque", [&](DynamicBody* b) { b->addTorque(bad, false); }, Torque },
			{ "linear impulse", [&](DynamicBody* b) { b->addLinearImpulse(bad, true); }, Impulse },
			{ "angular impulse", [&](DynamicBody* b) { b->addAngularImpulse(bad, false); }, Impulse },
			{ "impulse", [&](DynamicBody* b) { b->addImpulse(Vector4(0, 1, 0, 1), bad, false); }, ImpulseAt },
			{ "impulse position", [&](DynamicBody* b) { b->addImpulse(bad.asPoint(), Vector4(1, 0, 0, 0), false); }, ImpulseAt },
			{ "mass", [&](DynamicBody* b) { b->setMass(v, Vector4(1, 1, 1, 0)); }, Mass },
			{ "inertia", [&](DynamicBody* b) { b->setMass(1.0f, Vector4(1, v, 1, 0)); }, Mass },
			{ "state", [&](DynamicBody* b) {
				// Starts from the body's current state so that the angular velocity is the only
				// thing wrong with it. The return value is checked here too, besides the log line.
				DynamicBodyState state = b->getState();
				state.setAngularVelocity(bad);
				EXPECT_FALSE(b->setState(state));
			}, State },
		};
		for (const Case& c : cases)
		{
			SCOPED_TRACE(c.name);
			// A new world for each case, so that damage done by one case cannot show up in, or
			// hide, the next: 15 cases for each of the 3 values.
			Ref<PhysicsManagerBullet> manager = test::createManager();
			test::placeBody(manager, test::boxDesc(Vector4(5, 1, 5, 0)), Transform());
			Ref<DynamicBody> body = test::placeBody<DynamicBody>(manager, test::sphereDesc(0.5f), translation(0, 1.5f, 0));
			// The centres are 0.9 apart and the radii add up to 1.0, so the spheres overlap by 0.1
			// and are in contact from the start. A NaN in one would reach the other through that
			// contact.
			Ref<DynamicBody> neighbour = test::placeBody<DynamicBody>(manager, test::sphereDesc(0.5f), translation(0.9f, 1.5f, 0));
			const DynamicBodyState before = body->getState();
			// Inverse mass is not among the things expectSameState compares, so the mass and
			// inertia cases need it recorded separately.
			const float inverseMass = body->getInverseMass();

			expectOneLine([&]() { c.call(body); }, c.line);
			expectSameState(before, body->getState());
			EXPECT_EQ(inverseMass, body->getInverseMass());

			// Stepping matters because a bad value may sit unnoticed in accumulated force or in
			// mass until the solver integrates it.
			for (int i = 0; i < 10; ++i)
				manager->update();
			EXPECT_TRUE(isFinite(body->getState()));
			EXPECT_TRUE(isFinite(neighbour->getState()));
			// Bullet sets this activation state on an object whose bounding box comes out too
			// large or not finite, and then stops simulating it. The body would still exist, so
			// the state must be asked for explicitly.
			EXPECT_NE(DISABLE_SIMULATION, checkedCast<DynamicBodyBullet>(body)->getBtRigidBody()->getActivationState());
			int32_t count = 0, active = 0;
			manager->getBodyCount(count, active);
			// The ground, the body and its neighbour.
			EXPECT_EQ(3, count);
			manager->destroy();
		}

		// The cases above use dynamic bodies only; this repeats the transform check on a static
		// one and expects the same log line. The ground was placed at the origin and must still be
		// there.
		Ref<PhysicsManagerBullet> manager = test::createManager();
		Ref<Body> ground = test::placeBody(manager, test::boxDesc(Vector4(5, 1, 5, 0)), Transform());
		expectOneLine([&]() { ground->setTransform(Transform(bad, Quaternion::identity())); }, Transform_);
		expectNear(Vector4(0, 0, 0, 0), ground->getTransform().getTranslation(), 0.0f);
		manager->destroy();
	}
}

TEST(PhysicsNonFiniteInputTest, ManagerRefusesItAtCreationAndInQueries)
{
	for (float v : NotFinite)
	{
		SCOPED_TRACE(v);
		Ref<PhysicsManagerBullet> unmade = new PhysicsManagerBullet();
		expectOneLine([&]() { EXPECT_FALSE(unmade->create(v)); }, L"Creating physics manager failed; simulation step is not finite");
		// A refused create must not leave a half-built world behind.
		EXPECT_FALSE(unmade->getDynamicsWorld());

		Ref<PhysicsManagerBullet> manager = test::createManager();
		expectOneLine([&]() { manager->setGravity(Vector4(0, v, 0, 0)); }, L"Setting gravity failed; gravity is not finite");
		// No gravity was set before the bad call, so the value to keep is the manager's default of
		// -10 along y.
		expectNear(Vector4(0, -10, 0, 0), manager->getGravity(), 0.0f);

		// Bodies: one bad number anywhere in the description or its shape.
		auto withShape = [](ShapeDesc* shape) {
			// Wraps a shape in an otherwise default dynamic description, for the capsule and
			// cylinder, which have no helper of their own in the test support.
			Ref<DynamicBodyDesc> desc = new DynamicBodyDesc();
			desc->setShape(shape);
			return desc;
		};
		Ref<DynamicBodyDesc> mass = test::sphereDesc(0.5f);
		mass->setMass(v);
		Ref<DynamicBodyDesc> damping = test::sphereDesc(0.5f);
		damping->setAngularDamping(v);
		Ref<StaticBodyDesc> friction = test::boxDesc(Vector4(1, 1, 1, 0));
		friction->setFriction(v);
		Ref<DynamicBodyDesc> radius = test::sphereDesc(v);
		Ref<StaticBodyDesc> extent = test::boxDesc(Vector4(1, v, 1, 0));
		Ref<CapsuleShapeDesc> capsule = new CapsuleShapeDesc();
		capsule->setRadius(0.5f);
		capsule->setLength(v);
		Ref<CylinderShapeDesc> cylinder = new CylinderShapeDesc();
		cylinder->setRadius(v);
		cylinder->setLength(1.0f);
		Ref<DynamicBodyDesc> placed = test::sphereDesc(0.5f);
		placed->getShape()->setLocalTransform(translation(0, v, 0));
		// Eight descriptions, each with one bad value: in the body's own settings, in the size of
		// each kind of shape, or in the shape's local transform.
		const Ref<BodyDesc> bodyDescs[] = { mass, damping, friction, radius, extent, withShape(capsule), withShape(cylinder), placed };
		for (const BodyDesc* desc : bodyDescs)
		{
			expectOneLine([&]() { EXPECT_FALSE(manager->createBody(desc)); },
				L"Creating body failed; a value of its description is not finite");
		}
		RefArray<Body> bodies;
		// Runs before any valid body is placed, so a sphere query of radius 1000 around the origin
		// must come back empty. A hit would be a body left in the world by a refused createBody.
		EXPECT_EQ(0u, manager->querySpatial(Vector4(0, 0, 0, 1), 1000.0f, QtAll, bodies));

		// Joints: a bad transform, or one bad number in the description.
		Ref<Body> a = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 0, 0));
		// With centres 2 apart and radii of 0.5 there is a gap of 1 between the spheres, so only
		// the joints, never a contact, tie them together.
		Ref<Body> b = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 2, 0));
		Ref<BallJointDesc> ball = new BallJointDesc();
		ball->setAnchor(Vector4(0, v, 0, 1));
		Ref<HingeJointDesc> hinge = new HingeJointDesc();
		hinge->setAngles(-0.5f, v);
		Ref<ConeTwistJointDesc> coneTwist = new ConeTwistJointDesc();
		coneTwist->setTwistAxis(Vector4(0, v, 0, 0));
		// These go in with a valid identity transform, so the bad number is in the description.
		// The call after the loop turns this round: a default description with a bad transform.
		const Ref<JointDesc> jointDescs[] = { ball, hinge, coneTwist };
		const wchar_t* jointLine = L"Creating joint failed; its transform or a value of its description is not finite";
		for (const JointDesc* desc : jointDescs)
			expectOneLine([&]() { EXPECT_FALSE(manager->createJoint(desc, Transform(), a, b)); }, jointLine);
		expectOneLine([&]() { EXPECT_FALSE(manager->createJoint(Ref<BallJointDesc>(new BallJointDesc()), translation(v, 0, 0), a, b)); }, jointLine);

		Ref<BallJoint> joint = checkedCast<BallJoint>(manager->createJoint(Ref<BallJointDesc>(new BallJointDesc()), translation(0, 1, 0), a, b));
		ASSERT_TRUE(joint);
		expectOneLine([&]() { joint->setAnchor(Vector4(v, 1, 0, 1)); }, L"Setting joint anchor failed; anchor is not finite");
		// The joint was placed at (0, 1, 0), which is where its anchor must remain after the
		// refused call.
		expectNear(Vector4(0, 1, 0, 1), joint->getAnchor(), 1e-6f);

		// A cone-twist description changed after creation gives no impulse from its bad limits.
		Ref<ConeTwistJointDesc> limits = new ConeTwistJointDesc();
		limits->setTwistAxis(Vector4(0, 1, 0, 0));
		Ref<Joint> coneJoint = manager->createJoint(limits, translation(0, 1, 0), a, b);
		ASSERT_TRUE(coneJoint);
		coneJoint->setEnable(true);
		// Set only after createJoint has accepted the description, so the check at creation cannot
		// catch these values; the joint itself has to cope with them while stepping.
		limits->setConeAngle1(v);
		limits->setTwistAngle(v);
		// The twist axis is y, so the spin of 1 about x tilts the bodies against the cone and the
		// spin of 2 about y turns them against the twist limit. Both bad limits come into play.
		checkedCast<DynamicBody>(a)->setAngularVelocity(Vector4(1, 2, 0, 0));
		for (int i = 0; i < 10; ++i)
			manager->update();
		EXPECT_TRUE(isFinite(checkedCast<DynamicBody>(a)->getState()));
		EXPECT_TRUE(isFinite(checkedCast<DynamicBody>(b)->getState()));
		coneJoint->destroy();
		// The updates let both spheres move, and the last ray query relies on b being back at y =
		// 2 above a.
		a->setTransform(translation(0, 0, 0));
		b->setTransform(translation(0, 2, 0));

		// Queries.
		QueryResult result;
		const wchar_t* rayLine = L"Ray query failed; its start or end is not finite";
		expectOneLine([&]() { EXPECT_FALSE(manager->queryRay(Vector4(0, v, 0, 1), Vector4(0, -1, 0, 0), 10.0f, nullptr, result)); }, rayLine);
		// A bad direction or length makes the end point bad, so all three ray cases share one log
		// line.
		expectOneLine([&]() { EXPECT_FALSE(manager->queryRay(Vector4(0, 5, 0, 1), Vector4(0, v, 0, 0), 10.0f, nullptr, result)); }, rayLine);
		expectOneLine([&]() { EXPECT_FALSE(manager->queryRay(Vector4(0, 5, 0, 1), Vector4(0, -1, 0, 0), v, nullptr, result)); }, rayLine);
		const wchar_t* sweepLine = L"Sweep query failed; its start, end or radius is not finite";
		expectOneLine([&]() { EXPECT_FALSE(manager->querySweep(Vector4(0, 5, 0, 1), Vector4(0, -1, 0, 0), 10.0f, v, ~0u, nullptr, result)); }, sweepLine);
		expectOneLine([&]() { EXPECT_FALSE(manager->querySweep(Vector4(v, 5, 0, 1), Vector4(0, -1, 0, 0), 10.0f, 0.1f, ~0u, nullptr, result)); }, sweepLine);
		EXPECT_FALSE(result.body);
		// Put in beforehand so that the list is not empty by chance: a refused query has to clear
		// old results as well as return 0.
		bodies.push_back(a);
		expectOneLine([&]() { EXPECT_EQ(0u, manager->querySpatial(Vector4(0, 0, 0, 1), v, QtAll, bodies)); },
			L"Spatial query failed; its position or radius is not finite");
		EXPECT_TRUE(bodies.empty());

		// The same calls with finite values still work.
		EXPECT_TRUE(manager->queryRay(Vector4(0, 5, 0, 1), Vector4(0, -1, 0, 0), 10.0f, nullptr, result));
		// The ray drops from y = 5 and meets the top of b at 2.5 before it could reach a, whose
		// top is at 0.5.
		EXPECT_EQ(b.ptr(), result.body.ptr());
		manager->destroy();
	}
}

// Finite values that still make no body: a rotation of no length, a negative size, mass or time
// step. Each is refused with its line, and the bodies go on resting on the ground.
TEST(PhysicsInvalidInputTest, BodiesRefuseItAndStayOnTheGround)
{
	// All four parts are finite, so a finiteness check lets it through; but it cannot be
	// normalised, as that would divide by a length of zero.
	const Quaternion none(0, 0, 0, 0);
	struct Case
	{
		const char* name;
		std::function<void(DynamicBody*)> call;
		const wchar_t* line;
	};
	const Case cases[] = {
		{ "zero rotation", [&](DynamicBody* b) { b->setTransform(Transform(Vector4(0, 1.5f, 0, 0), none)); },
			L"Setting body transform failed; rotation has no length" },
		{ "zero rotation in a state", [&](DynamicBody* b) {
			DynamicBodyState state = b->getState();
			state.setTransform(Transform(Vector4(0, 1.5f, 0, 0), none));
			EXPECT_FALSE(b->setState(state));
		}, L"Setting body state failed; rotation has no length" },
		{ "negative mass", [&](DynamicBody* b) { b->setMass(-1.0f, Vector4(1, 1, 1, 0)); },
			L"Setting body mass failed; mass or inertia is negative" },
		{ "negative inertia", [&](DynamicBody* b) { b->setMass(1.0f, Vector4(1, -1, 1, 0)); },
			L"Setting body mass failed; mass or inertia is negative" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Ref<PhysicsManagerBullet> manager = test::createManager();
		Ref<Body> ground = test::placeBody(manager, test::boxDesc(Vector4(5, 1, 5, 0)), Transform());
		Ref<DynamicBody> body = test::placeBody<DynamicBody>(manager, test::sphereDesc(0.5f), translation(0, 1.5f, 0));
		const DynamicBodyState before = body->getState();
		const float inverseMass = body->getInverseMass();

		expectOneLine([&]() { c.call(body); }, c.line);
		expectSameState(before, body->getState());
		EXPECT_EQ(inverseMass, body->getInverseMass());

		// Sixty steps of 1/60 make about one second, in which a body falling freely at 10 would
		// drop some 5 units. Staying above 0.9 therefore shows that the ground still holds it.
		for (int i = 0; i < 60; ++i)
			manager->update();
		EXPECT_TRUE(isFinite(body->getState()));
		EXPECT_GT(body->getTransform().getTranslation().y, 0.9f);

		// The target lies 5 below the current place, so a call that dropped the rotation but kept
		// the position would be seen in the next check.
		expectOneLine([&]() { ground->setTransform(Transform(Vector4(0, -5, 0, 0), none)); },
			L"Setting body transform failed; rotation has no length");
		expectNear(Vector4(0, 0, 0, 0), ground->getTransform().getTranslation(), 0.0f);
		manager->destroy();
	}
}

TEST(PhysicsInvalidInputTest, ManagerRefusesItAtCreation)
{
	Ref<PhysicsManagerBullet> backwards = new PhysicsManagerBullet();
	expectOneLine([&]() { EXPECT_FALSE(backwards->create(-1.0f / 60.0f)); }, L"Creating physics manager failed; simulation step is negative");
	EXPECT_FALSE(backwards->getDynamicsWorld());

	Ref<PhysicsManagerBullet> manager = test::createManager();
	auto withShape = [](ShapeDesc* shape) {
		Ref<DynamicBodyDesc> desc = new DynamicBodyDesc();
		desc->setShape(shape);
		return desc;
	};
	// Radius and length are both parameters so that each case can make one negative and keep the
	// other valid.
	auto capsule = [&](float radius, float length) {
		Ref<CapsuleShapeDesc> shape = new CapsuleShapeDesc();
		shape->setRadius(radius);
		shape->setLength(length);
		return withShape(shape);
	};
	auto cylinder = [&](float radius, float length) {
		Ref<CylinderShapeDesc> shape = new CylinderShapeDesc();
		shape->setRadius(radius);
		shape->setLength(length);
		return withShape(shape);
	};
	Ref<DynamicBodyDesc> negativeMass = test::sphereDesc(0.5f);
	negativeMass->setMass(-2.0f);
	Ref<DynamicBodyDesc> turned = test::sphereDesc(0.5f);
	// The offset is valid and only the rotation is wrong, so this must reach the check for length
	// rather than the one for finite values.
	turned->getShape()->setLocalTransform(Transform(Vector4(0, 1, 0, 0), Quaternion(0, 0, 0, 0)));

	const wchar_t* Size = L"Creating body failed; its shape has a negative size";
	struct Case
	{
		const char* name;
		Ref<BodyDesc> desc;
		const wchar_t* line;
	};
	const Case cases[] = {
		{ "box", test::boxDesc(Vector4(1, -1, 1, 0)), Size },
		{ "sphere", test::sphereDesc(-0.5f), Size },
		{ "capsule radius", capsule(-0.5f, 1.0f), Size },
		{ "capsule length", capsule(0.5f, -1.0f), Size },
		{ "cylinder radius", cylinder(-0.5f, 1.0f), Size },
		{ "cylinder length", cylinder(0.5f, -1.0f), Size },
		{ "mass", negativeMass, L"Creating body failed; its mass is negative" },
		{ "shape rotation", turned, L"Creating body failed; its shape's rotation has no length" },
	};
	// One manager serves all the cases here, since a refused creation should change nothing; the
	// query after the loop confirms that for all of them together. It has to come before a and b
	// are placed, or it would find those.
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		expectOneLine([&]() { EXPECT_FALSE(manager->createBody(c.desc)); }, c.line);
	}
	RefArray<Body> bodies;
	EXPECT_EQ(0u, manager->querySpatial(Vector4(0, 0, 0, 1), 1000.0f, QtAll, bodies));

	// A joint placed with a rotation of no length.
	Ref<Body> a = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 0, 0));
	Ref<Body> b = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 2, 0));
	expectOneLine([&]() { EXPECT_FALSE(manager->createJoint(Ref<BallJointDesc>(new BallJointDesc()), Transform(Vector4(0, 1, 0, 0), Quaternion(0, 0, 0, 0)), a, b)); },
		L"Creating joint failed; its rotation has no length");

	// Sizes of zero and a step of zero are still taken: a flat box, a world that stands still.
	EXPECT_TRUE(manager->createBody(test::boxDesc(Vector4(1, 0, 1, 0))));
	// Zero is the boundary: a step of -1/60 is refused above and 0 is accepted. Only creating and
	// destroying this world is covered, as it is never updated.
	Ref<PhysicsManagerBullet> still = new PhysicsManagerBullet();
	EXPECT_TRUE(still->create(0.0f));
	still->destroy();
	manager->destroy();
}
