/*
 * Checks how body descriptions turn into Bullet shapes and rigid bodies, and how those bodies then
 * move, sleep and enter or leave the world. A test makes a manager, fills a description, creates a
 * body from it and compares either the library's own object or the engine's view of it. The
 * expected figures come from simple cases, such as a sphere of mass 1, and can be worked out by
 * hand. Each test has its own manager and destroys it at the end, so no body carries over to the
 * next.
 */
#include <cmath>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>
#include "Physics/Bullet/DynamicBodyBullet.h"
#include "Physics/Bullet/StaticBodyBullet.h"
#include "Physics/Desc/CapsuleShapeDesc.h"
#include "Physics/Desc/CylinderShapeDesc.h"
#include "Physics/Desc/MeshShapeDesc.h"
#include "Common/LogCapture.h"
#include "PhysicsTestSupport.h"

using namespace korvane;
using namespace korvane::physics;

namespace
{

//! Size of the library shape's bounds at the identity.
btVector3 shapeSize(Body* body)
{
	// The body must be one of the two Bullet classes; for another type the pointer would stay
	// null.
	const btCollisionShape* shape = nullptr;
	if (StaticBodyBullet* staticBody = checkedCast<StaticBodyBullet>(body))
		shape = staticBody->getBtCollisionShape();
	else if (DynamicBodyBullet* dynamicBody = checkedCast<DynamicBodyBullet>(body))
		shape = dynamicBody->getBtCollisionShape();
	btTransform identity;
	identity.setIdentity();
	btVector3 mn, mx;
	// At the identity the world bounds equal the shape's own. They include the collision margin,
	// which the callers allow for.
	shape->getAabb(identity, mn, mx);
	return mx - mn;
}

//! A capsule or cylinder description.
template <typename T>
Ref<ShapeDesc> roundShape(float radius, float length)
{
	Ref<T> shape = new T();
	shape->setRadius(radius);
	shape->setLength(length);
	return shape;
}

int shapeType(Body* body)
{
	if (StaticBodyBullet* staticBody = checkedCast<StaticBodyBullet>(body))
		return staticBody->getBtCollisionShape()->getShapeType();
	// A body that is not static is taken to be dynamic, so no other kind may be passed.
	return checkedCast<DynamicBodyBullet>(body)->getBtCollisionShape()->getShapeType();
}

}

TEST(PhysicsBodyTest, ShapesTakeTheirDimensions)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	struct Case
	{
		const char* name;
		Ref<ShapeDesc> shape;
		btVector3 size;
	};
	Ref<BoxShapeDesc> box = new BoxShapeDesc();
	box->setExtent(Vector4(1, 2, 3, 0));
	Ref<SphereShapeDesc> sphere = new SphereShapeDesc();
	sphere->setRadius(0.75f);
	// Box extents are half sizes: 1, 2, 3 gives 2, 4, 6. A capsule's length includes its caps: 0.5
	// by 2 has a cylinder part of 2 - 2 * 0.5 = 1 and is 2 long in all. For 1 by 0.5 that part
	// would be 0.5 - 2 = -1; clamped to 0 it leaves a ball of size 2. A cylinder's length is a
	// half size, so 2 gives 4. Both lie along Z.
	const Case cases[] = {
		{ "box 1, 2, 3", box, btVector3(2, 4, 6) },
		{ "capsule 0.5 by 2", roundShape<CapsuleShapeDesc>(0.5f, 2.0f), btVector3(1, 1, 2) },
		// Shorter than its caps: the cylinder part is clamped at 0, never negative.
		{ "capsule 1 by 0.5", roundShape<CapsuleShapeDesc>(1.0f, 0.5f), btVector3(2, 2, 2) },
		{ "cylinder 0.5 by 2", roundShape<CylinderShapeDesc>(0.5f, 2.0f), btVector3(1, 1, 4) },
		{ "sphere 0.75", sphere, btVector3(1.5f, 1.5f, 1.5f) },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Ref<StaticBodyDesc> desc = new StaticBodyDesc();
		desc->setShape(c.shape);
		Ref<Body> body = manager->createBody(desc);
		ASSERT_TRUE(body);
		const btVector3 size = shapeSize(body);
		// Convex shapes other than the box and sphere add the library's 0.04 margin to their bounds.
		const float tolerance = 0.081f;
		// The margin counts on both sides, 2 * 0.04 = 0.08, and the last 0.001 is for rounding.
		EXPECT_NEAR(c.size.x(), size.x(), tolerance);
		EXPECT_NEAR(c.size.y(), size.y(), tolerance);
		EXPECT_NEAR(c.size.z(), size.z(), tolerance);
	}
	manager->destroy();
}

TEST(PhysicsBodyTest, LocalTransformWrapsTheShapeUnlessIdentity)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<StaticBodyDesc> desc = test::boxDesc(Vector4(1, 1, 1, 0));
	EXPECT_EQ(BOX_SHAPE_PROXYTYPE, shapeType(manager->createBody(desc)));
	// Even a millionth of a unit counts as an offset: the check for identity has no tolerance.
	desc->getShape()->setLocalTransform(translation(0, 1e-6f, 0));
	EXPECT_EQ(COMPOUND_SHAPE_PROXYTYPE, shapeType(manager->createBody(desc)));

	// The compound keeps the offset: a sphere at y = 2 above a box of half size 1 moved up by 1 rests at 2.5.
	desc->getShape()->setLocalTransform(translation(0, 1, 0));
	test::placeBody(manager, desc, Transform());
	Ref<Body> sphere = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 4, 0));
	// Enough steps for the sphere to fall from 4 and come to rest.
	for (int i = 0; i < 240; ++i)
		manager->update();
	// The box spans y from 0 to 2, and the radius of 0.5 puts the centre at 2.5. With the offset
	// lost it would rest at 1.5.
	EXPECT_NEAR(2.5f, sphere->getTransform().getTranslation().y, 0.001f);
	manager->destroy();
}

TEST(PhysicsBodyTest, MeshCollidesAsHullWhenDynamicAndAsTrianglesWhenStatic)
{
	test::ByteWriter w;
	// After the leading 2 come the counts: 5 vertices, then one triangle of each kind. They must
	// match what is written below, or the reader would take the wrong bytes.
	w << int32_t(2) << int32_t(5) << int32_t(1) << int32_t(1);
	// Vertex 4 is named by no hull triangle, so it is not part of the hull.
	const float vertices[5][3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 5, 5, 5 } };
	for (const auto& v : vertices)
		w << v[0] << v[1] << v[2] << 1.0f;
	// The first triangle belongs to the surface and the second to the hull. They name different
	// vertices, so each body shows which one it was built from.
	w << uint32_t(0) << uint32_t(1) << uint32_t(4);
	w << uint32_t(1) << uint32_t(2) << uint32_t(3);
	Ref<Mesh> mesh = test::readMesh(w);
	ASSERT_TRUE(mesh);

	test::TestResources resources;
	Ref<MeshShapeDesc> shape = resources.meshShape(mesh);
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<DynamicBodyDesc> dynamicDesc = new DynamicBodyDesc();
	dynamicDesc->setShape(shape);
	Ref<Body> dynamicBody = manager->createBody(dynamicDesc);
	ASSERT_TRUE(dynamicBody);
	EXPECT_EQ(CONVEX_HULL_SHAPE_PROXYTYPE, shapeType(dynamicBody));
	const btConvexHullShape* hull = static_cast<const btConvexHullShape*>(checkedCast<DynamicBodyBullet>(dynamicBody)->getBtCollisionShape());
	ASSERT_EQ(3, hull->getNumPoints());
	// Points follow the order in which the hull triangle names them: indices 1, 2, 3 make point 0
	// vertex 1 and point 2 vertex 3.
	EXPECT_EQ(btVector3(1, 0, 0), hull->getUnscaledPoints()[0]);
	EXPECT_EQ(btVector3(0, 0, 1), hull->getUnscaledPoints()[2]);

	Ref<StaticBodyDesc> staticDesc = new StaticBodyDesc();
	staticDesc->setShape(shape);
	Ref<Body> staticBody = manager->createBody(staticDesc);
	ASSERT_TRUE(staticBody);
	EXPECT_EQ(TRIANGLE_MESH_SHAPE_PROXYTYPE, shapeType(staticBody));
	// The triangle (0, 1, 4) reaches vertex 4.
	EXPECT_NEAR(5.0f, shapeSize(staticBody).y(), 0.1f);
	manager->destroy();
}

TEST(PhysicsBodyTest, ActivationFollowsTheDescription)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<DynamicBodyDesc> asleep = test::sphereDesc(1.0f);
	// Active here is the starting state only: the body begins asleep and can be woken by
	// setActive.
	asleep->setActive(false);
	Ref<DynamicBodyBullet> sleeping = checkedCast<DynamicBodyBullet>(manager->createBody(asleep));
	EXPECT_EQ(ISLAND_SLEEPING, sleeping->getBtRigidBody()->getActivationState());
	EXPECT_FALSE(sleeping->isActive());
	sleeping->setActive(true);
	EXPECT_TRUE(sleeping->isActive());

	Ref<DynamicBodyDesc> awake = test::sphereDesc(1.0f);
	awake->setAutoDeactivate(false);
	Ref<DynamicBodyBullet> neverSleeps = checkedCast<DynamicBodyBullet>(manager->createBody(awake));
	EXPECT_EQ(DISABLE_DEACTIVATION, neverSleeps->getBtRigidBody()->getActivationState());
	// A body that may not deactivate ignores the request. Were the state overwritten here, it
	// would fall asleep against its description.
	neverSleeps->setActive(false);
	EXPECT_EQ(DISABLE_DEACTIVATION, neverSleeps->getBtRigidBody()->getActivationState());
	EXPECT_TRUE(neverSleeps->isActive());

	Ref<StaticBodyDesc> kinematicDesc = test::boxDesc(Vector4(1, 1, 1, 0));
	kinematicDesc->setKinematic(true);
	Ref<StaticBodyBullet> kinematic = checkedCast<StaticBodyBullet>(manager->createBody(kinematicDesc));
	const btRigidBody* rigidBody = kinematic->getBtRigidBody();
	// A kinematic body is moved by the game and not by forces, so Bullet wants it kept from
	// sleeping; otherwise its moves could go unnoticed.
	EXPECT_EQ(DISABLE_DEACTIVATION, rigidBody->getActivationState());
	// The two flags are the bits 1 and 2, so the mask 3 keeps just them and the comparison ignores
	// other flags.
	EXPECT_EQ(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT, rigidBody->getCollisionFlags() & 3);
	kinematic->setActive(false);
	EXPECT_EQ(DISABLE_DEACTIVATION, rigidBody->getActivationState());
	kinematic->setTransform(translation(1, 2, 3));
	btTransform motion;
	// Bullet asks the motion state where a kinematic body is, so setTransform has to reach it as
	// well as the engine's own transform.
	rigidBody->getMotionState()->getWorldTransform(motion);
	EXPECT_EQ(btVector3(1, 2, 3), motion.getOrigin());
	EXPECT_EQ(translation(1, 2, 3), kinematic->getTransform());
	manager->destroy();
}

TEST(PhysicsBodyTest, EnablingTwiceAddsTheBodyOnce)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<Body> body = manager->createBody(test::sphereDesc(1.0f));
	body->setEnable(false);
	EXPECT_FALSE(body->isEnable());
	body->setEnable(true);
	body->setEnable(true);
	EXPECT_TRUE(body->isEnable());
	// The sphere is the only body, so the count shows a second add directly. One disable must then
	// be enough to bring it to 0.
	EXPECT_EQ(1, manager->getDynamicsWorld()->getNumCollisionObjects());
	body->setEnable(false);
	EXPECT_EQ(0, manager->getDynamicsWorld()->getNumCollisionObjects());
	manager->destroy();
}

TEST(PhysicsBodyTest, VelocitiesImpulsesAndState)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<DynamicBody> body = checkedCast<DynamicBody>(manager->createBody(test::sphereDesc(1.0f)));
	ASSERT_TRUE(body);
	body->setTransform(translation(2, 0, 0));

	// Spinning about +Z at 1 rad/s: the point one unit along +X moves along +Y.
	body->setAngularVelocity(Vector4(0, 0, 1, 0));
	// The flag says whether the point is local. World point (3, 0, 0) is (1, 0, 0) from the centre
	// at x = 2, the same point as in the local call below, and (0, 0, 1) × (1, 0, 0) = (0, 1, 0).
	expectNear(Vector4(0, 1, 0, 0), body->getVelocityAt(Vector4(3, 0, 0, 1), false));
	expectNear(Vector4(0, 1, 0, 0), body->getVelocityAt(Vector4(1, 0, 0, 1), true));
	body->setAngularVelocity(Vector4(0, 0, 0, 0));
	body->setLinearVelocity(Vector4(1, 2, 3, 0));
	expectNear(Vector4(1, 2, 3, 0), body->getVelocityAt(Vector4(2, 0, 0, 1), false));

	// At the local origin an impulse changes only the linear velocity: Δv = J / m with m = 1.
	body->setLinearVelocity(Vector4(0, 0, 0, 0));
	body->addImpulse(Vector4(0, 0, 0, 1), Vector4(0, 0, 2, 0), true);
	expectNear(Vector4(0, 0, 2, 0), body->getLinearVelocity());
	expectNear(Vector4(0, 0, 0, 0), body->getAngularVelocity());
	// Off centre it also turns the body: ω = I⁻¹ (r × J), I = 2/5 m r² = 0.4.
	body->setLinearVelocity(Vector4(0, 0, 0, 0));
	// The spin is still zero from the impulse before, so only the linear velocity needed
	// resetting. r × J = (1, 0, 0) × (0, 1, 0) = (0, 0, 1), and 1 / 0.4 = 2.5 about Z.
	body->addImpulse(Vector4(1, 0, 0, 1), Vector4(0, 1, 0, 0), true);
	expectNear(Vector4(0, 1, 0, 0), body->getLinearVelocity());
	expectNear(Vector4(0, 0, 2.5f, 0), body->getAngularVelocity(), 1e-4f);
	EXPECT_FLOAT_EQ(1.0f, body->getInverseMass());
	EXPECT_NEAR(2.5f, body->getInertiaTensorInverseWorld()(2, 2), 1e-5f);

	DynamicBodyState state;
	state.setTransform(Transform(Vector4(1, 2, 3, 0), Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), 0.5f)));
	state.setLinearVelocity(Vector4(4, 5, 6, 0));
	state.setAngularVelocity(Vector4(0.1f, 0.2f, 0.3f, 0));
	// The body still moves from the impulse above, so velocities that setState did not replace
	// would show in the comparison.
	EXPECT_TRUE(body->setState(state));
	const DynamicBodyState read = body->getState();
	expectNear(state.getTransform().getTranslation(), read.getTransform().getTranslation());
	// A turn of 0.5 about Y has the quaternion part y = sin(0.25), about 0.247; x and z are 0.
	EXPECT_NEAR(state.getTransform().getRotation().y, read.getTransform().getRotation().y, 1e-6f);
	expectNear(state.getLinearVelocity(), read.getLinearVelocity());
	expectNear(state.getAngularVelocity(), read.getAngularVelocity());
	manager->destroy();
}

TEST(PhysicsBodyTest, PreviousStateIsTheStateBeforeTheStep)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<DynamicBody> body = test::placeBody<DynamicBody>(manager, test::sphereDesc(1.0f), translation(0, 10, 0));
	// The first step sets the body moving, so the positions before and after the second one
	// differ.
	manager->update();
	const Vector4 before = body->getTransform().getTranslation();
	manager->update();
	expectNear(before, body->getPreviousState().getTransform().getTranslation());
	// Without this a body that never moved would pass the check above, since its previous and
	// current state would be equal.
	EXPECT_LT(body->getTransform().getTranslation().y, before.y);
	manager->destroy();
}

TEST(PhysicsBodyTest, MeshWithoutTrianglesMakesNoBody)
{
	test::ByteWriter w;
	// The stream ends after the leading 2, with no counts at all. It still reads as a mesh, only
	// one without vertices or triangles.
	w << int32_t(2);
	Ref<Mesh> mesh = test::readMesh(w);
	ASSERT_TRUE(mesh);
	test::TestResources resources;
	Ref<MeshShapeDesc> shape = resources.meshShape(mesh);
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<StaticBodyDesc> staticDesc = new StaticBodyDesc();
	staticDesc->setShape(shape);
	Ref<DynamicBodyDesc> dynamicDesc = new DynamicBodyDesc();
	dynamicDesc->setShape(shape);
	// The casts give both pointers one type, which the braced list needs.
	for (const BodyDesc* desc : { static_cast<const BodyDesc*>(staticDesc.ptr()), static_cast<const BodyDesc*>(dynamicDesc.ptr()) })
	{
		test::LogCapture errors;
		EXPECT_FALSE(manager->createBody(desc));
		// The capture is new for each description, so each refusal must log exactly one line of
		// its own.
		EXPECT_EQ(1u, errors.lines().size());
	}
	RefArray<Body> bodies;
	// The query takes in bodies of all types within 100 units, so a half-made body left in the
	// world would be found.
	EXPECT_EQ(0u, manager->querySpatial(Vector4(0, 0, 0, 1), 100.0f, QtAll, bodies));
	manager->destroy();
}
