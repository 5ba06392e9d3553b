/*
 * Exercises a Bullet-backed physics manager through its public interface: what it creates and
 * refuses, how bodies collide and report, what ray, sweep and spatial queries return, and how
 * bodies, joints and the manager itself come to an end. Tests build a manager, place bodies from
 * descriptors, advance the world with update and then compare positions, query results or a log
 * filled by listeners. Contact reports arrive only while update runs, so tests that need them
 * overlap their bodies from the start and step at least once. Small local descriptors and
 * listeners supply the unsupported kinds and the callbacks that the tests need.
 */
#include <algorithm>
#include <string>
#include <vector>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Physics/BallJoint.h"
#include "Physics/Bullet/DynamicBodyBullet.h"
#include "Physics/Bullet/StaticBodyBullet.h"
#include "Physics/CollisionInfo.h"
#include "Physics/Desc/BallJointDesc.h"
#include "Physics/Desc/ConeTwistJointDesc.h"
#include "Physics/Desc/HingeJointDesc.h"
#include "Physics/Desc/JointDesc.h"
#include "Physics/MethodCollisionListener.h"
#include "PhysicsTestSupport.h"

using namespace korvane;
using namespace korvane::physics;

namespace
{

// Contacts, gravity and listener reports advance once per update, so count is also the number of
// reports that a pair in lasting contact gives to one listener.
void step(PhysicsManager* manager, int count)
{
	for (int i = 0; i < count; ++i)
		manager->update();
}

//! Records every delivery with its name and the two bodies it saw.
class RecordingListener : public CollisionListener
{
public:
	// The body pointers are kept for identity comparison only. Either may be null, as a delivery
	// can lack a body.
	struct Entry
	{
		std::string name;
		Body* body1;
		Body* body2;
		size_t contacts;
	};

	// The log is held by reference, so several listeners can append to one vector and the order of
	// its entries is the order of delivery across all of them.
	RecordingListener(std::vector<Entry>& log, std::string name) : m_log(log), m_name(std::move(name)) {}

	void notify(const CollisionInfo& info) override
	{
		m_log.push_back({ m_name, info.body1, info.body2, info.contacts.size() });
	}

private:
	std::vector<Entry>& m_log;
	std::string m_name;
};

//! A quad of two triangles at y = 0 spanning ±size in x and z, as a stored mesh stream reads.
Ref<Mesh> quadMesh(float size)
{
	// The fields must be written in exactly the order the mesh reader takes them: four integers,
	// then the corners, then the indices. Each corner is four floats, (x, 0, z, 1).
	test::ByteWriter w;
	w << int32_t(2) << int32_t(4) << int32_t(2) << int32_t(0);
	const float corners[4][2] = { { -size, -size }, { size, -size }, { size, size }, { -size, size } };
	for (const auto& c : corners)
		w << c[0] << 0.0f << c[1] << 1.0f;
	// Both triangles, (0, 2, 1) and (0, 3, 2), share the diagonal from corner 0 to corner 2. Their
	// winding makes the cross product of the first two edges point to +Y, so the quad faces up.
	w << uint32_t(0) << uint32_t(2) << uint32_t(1) << uint32_t(0) << uint32_t(3) << uint32_t(2);
	// The expectation below is not fatal, so a failed read is reported here and the null mesh
	// still goes back to the caller.
	Ref<Mesh> mesh = test::readMesh(w);
	EXPECT_TRUE(mesh);
	return mesh;
}

// Gives the sphere 240 updates to fall and come to rest before its centre height is read. A higher
// drop or a bouncier setup would need more of them.
float restHeight(PhysicsManager* manager, Body* sphere)
{
	step(manager, 240);
	return sphere->getTransform().getTranslation().y;
}

// Derives straight from the general shape descriptor and from no concrete kind, so a manager that
// picks the shape by type finds no match. The two descriptors below do the same for bodies and
// joints.
class ShapeDescOfNoKind : public ShapeDesc
{
	KORVANE_RTTI_CLASS;
};

class BodyDescOfNoKind : public BodyDesc
{
	KORVANE_RTTI_CLASS;
};

class JointDescOfNoKind : public JointDesc
{
	KORVANE_RTTI_CLASS;
};

}

// The names registered here are the ones that the log lines in CreationFailuresWriteOneLine quote,
// so both places must change together.
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.physics.ShapeDescOfNoKind", ShapeDescOfNoKind, ShapeDesc)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.physics.BodyDescOfNoKind", BodyDescOfNoKind, BodyDesc)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.physics.JointDescOfNoKind", JointDescOfNoKind, JointDesc)

TEST(PhysicsManagerTest, OlderLibrarySettingsAreInForce)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	const btContactSolverInfo& info = manager->getDynamicsWorld()->getSolverInfo();
	// Bullet's own default turns split impulses on, so this value holds only while the manager
	// sets it.
	EXPECT_EQ(0, info.m_splitImpulse);
	EXPECT_FLOAT_EQ(-0.02f, info.m_splitImpulsePenetrationThreshold);
	// The solver leaves its iterations early once the squared residual is at or below this
	// threshold. A squared value can't go below zero, so a negative threshold makes it run every
	// iteration.
	EXPECT_LT(info.m_leastSquaresResidualThreshold, 0.0f);
	expectNear(Vector4(0, -10, 0, 0), manager->getGravity());

	Ref<DynamicBodyBullet> dynamicBody = checkedCast<DynamicBodyBullet>(manager->createBody(test::sphereDesc(1.0f)));
	Ref<StaticBodyBullet> staticBody = checkedCast<StaticBodyBullet>(manager->createBody(test::boxDesc(Vector4(1, 1, 1, 0))));
	ASSERT_TRUE(dynamicBody && staticBody);
	// Bullet sets this flag on each new rigid body by default, so it has to be cleared for every
	// body the manager makes, static ones included.
	EXPECT_EQ(0, dynamicBody->getBtRigidBody()->getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
	EXPECT_EQ(0, staticBody->getBtRigidBody()->getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
	manager->destroy();
}

// Resting centre height of a sphere of radius 0.5: surface height + 0.5.
TEST(PhysicsManagerTest, SphereSettlesOnBoxMeshAndHeightfield)
{
	test::TestResources resources;
	struct Case
	{
		const char* name;
		Ref<StaticBodyDesc> ground;
		float surface;
	};
	std::vector<Case> cases;
	// Box extents are measured from the centre, so an extent of 1 in y puts the top at 1 and the
	// sphere's centre should rest at 1.5.
	cases.push_back({ "box", test::boxDesc(Vector4(5, 1, 5, 0)), 1.0f });
	{
		Ref<StaticBodyDesc> desc = new StaticBodyDesc();
		desc->setShape(resources.meshShape(quadMesh(5.0f)));
		cases.push_back({ "triangle mesh", desc, 0.0f });
	}
	{
		// Samples of 0.25 over a height range of 2: the surface lies at 0.25.
		Ref<StaticBodyDesc> desc = new StaticBodyDesc();
		// A sample is scaled by half the height range: 0.25 × 2 / 2 = 0.25, which puts the resting
		// centre at 0.75.
		desc->setShape(resources.heightfieldShape(test::flatHeightfield(16, Vector4(32, 2, 32, 0), 0.25f)));
		cases.push_back({ "heightfield", desc, 0.25f });
	}
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Ref<PhysicsManagerBullet> manager = test::createManager();
		test::placeBody(manager, c.ground, Transform());
		// The offset (0.3, −0.2) keeps the contact point off the line x = z, where the mesh's two
		// triangles meet, so the sphere lands inside one triangle and not on the shared edge.
		Ref<Body> sphere = test::placeBody(manager, test::sphereDesc(0.5f), translation(0.3f, 3.0f, -0.2f));
		EXPECT_NEAR(c.surface + 0.5f, restHeight(manager, sphere), 0.001f);
		manager->destroy();
	}
}

// One contact is delivered to the manager's listeners first, then to those of body1, then to those
// of body2, and within one body in the order they were added.
TEST(PhysicsManagerTest, ListenersHearManagerThenFirstThenSecondBody)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	std::vector<RecordingListener::Entry> log;
	Ref<Body> ground = test::placeBody(manager, test::boxDesc(Vector4(5, 1, 5, 0)), Transform());
	// The sphere's lowest point is at 1.4 − 0.5 = 0.9, already 0.1 inside the box, so the very
	// first update finds a contact.
	Ref<Body> sphere = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 1.4f, 0));
	manager->addCollisionListener(new RecordingListener(log, "manager"));
	ground->addCollisionListener(new RecordingListener(log, "ground"));
	sphere->addCollisionListener(new RecordingListener(log, "sphere1"));
	sphere->addCollisionListener(new RecordingListener(log, "sphere2"));

	manager->update();
	ASSERT_EQ(4u, log.size());
	EXPECT_EQ("manager", log[0].name);
	// Which body of a pair comes first is left to the collision library, so the expected order is
	// built from what the first entry shows.
	const bool groundFirst = log[0].body1 == ground.ptr();
	const std::vector<std::string> expected = groundFirst
		? std::vector<std::string>{ "manager", "ground", "sphere1", "sphere2" }
		: std::vector<std::string>{ "manager", "sphere1", "sphere2", "ground" };
	for (size_t i = 0; i < log.size(); ++i)
	{
		EXPECT_EQ(expected[i], log[i].name);
		// Reports made by the step carry no contact points, so a listener can rely on the two
		// bodies but not on the contact list.
		EXPECT_EQ(0u, log[i].contacts);
		// Listeners of the second body see the pair in the same order as the others. The bodies
		// are not swapped to put the listener's own body first.
		EXPECT_EQ(log[0].body1, log[i].body1);
		EXPECT_EQ(log[0].body2, log[i].body2);
	}
	EXPECT_TRUE((log[0].body1 == ground.ptr() && log[0].body2 == sphere.ptr()) || (log[0].body1 == sphere.ptr() && log[0].body2 == ground.ptr()));

	// Outside update nothing is delivered.
	CollisionInfo info;
	info.body1 = sphere;
	// This info names the sphere, which has listeners of its own, and the manager has one too. The
	// log staying at four entries shows that the call reached neither.
	manager->notifyCollisionListeners(info);
	EXPECT_EQ(4u, log.size());
	manager->destroy();
}

// The listener is given the owner's address, so the owner has to live for as long as deliveries
// can happen. Here it outlasts the manager's destroy.
TEST(PhysicsManagerTest, MethodListenerCallsItsObject)
{
	struct Owner
	{
		int heard = 0;
		void onCollision(const CollisionInfo&) { ++heard; }
	} owner;
	Ref<PhysicsManagerBullet> manager = test::createManager();
	test::placeBody(manager, test::boxDesc(Vector4(5, 1, 5, 0)), Transform());
	Ref<Body> sphere = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 1.4f, 0));
	sphere->addCollisionListener(createCollisionListener(&owner, &Owner::onCollision));
	step(manager, 3);
	// The sphere starts 0.1 inside the box and stays in contact, and a lasting contact is reported
	// again in each update: three updates, three calls.
	EXPECT_EQ(3, owner.heard);
	manager->destroy();
}

// Two bodies may collide when their group masks share a bit: 1 and 2 share none, while 1 and 3
// share bit 1.
TEST(PhysicsManagerTest, GroupsSharingNoBitNeitherCollideNorReport)
{
	struct Case
	{
		uint32_t group1;
		uint32_t group2;
		bool collide;
	};
	for (const Case& c : { Case{ 1, 2, false }, Case{ 1, 3, true } })
	{
		SCOPED_TRACE(testing::Message() << c.group1 << " " << c.group2);
		Ref<PhysicsManagerBullet> manager = test::createManager();
		// Without gravity only a contact response can move the spheres, so a change in their
		// distance is proof of a collision.
		manager->setGravity(Vector4(0, 0, 0, 0));
		std::vector<RecordingListener::Entry> log;
		manager->addCollisionListener(new RecordingListener(log, "manager"));
		Ref<DynamicBody> a = test::placeBody<DynamicBody>(manager, test::sphereDesc(0.5f, c.group1), translation(0, 0, 0));
		// The centres are 0.5 apart and the radii add up to 1, so the spheres overlap by 0.5 from
		// the start.
		Ref<DynamicBody> b = test::placeBody<DynamicBody>(manager, test::sphereDesc(0.5f, c.group2), translation(0.5f, 0, 0));
		step(manager, 5);
		if (c.collide)
		{
			EXPECT_EQ(5u, log.size());
			// Contact pushes the overlapping spheres apart, so the gap has to grow beyond the
			// initial 0.5. In the other branch it must remain at 0.5.
			EXPECT_GT(b->getTransform().getTranslation().x - a->getTransform().getTranslation().x, 0.5f);
		}
		else
		{
			EXPECT_TRUE(log.empty());
			EXPECT_FLOAT_EQ(0.5f, b->getTransform().getTranslation().x - a->getTransform().getTranslation().x);
		}
		manager->destroy();
	}
}

TEST(PhysicsManagerTest, JoinedBodiesNeverCollide)
{
	// The joint is made once as (a, b) and once as (b, a), because the pair has to be recognised
	// whichever body the collision library puts first.
	for (bool reversed : { false, true })
	{
		Ref<PhysicsManagerBullet> manager = test::createManager();
		manager->setGravity(Vector4(0, 0, 0, 0));
		std::vector<RecordingListener::Entry> log;
		manager->addCollisionListener(new RecordingListener(log, "manager"));
		Ref<Body> a = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 0, 0));
		Ref<Body> b = test::placeBody(manager, test::sphereDesc(0.5f), translation(0.5f, 0, 0));
		Ref<BallJointDesc> desc = new BallJointDesc();
		// The anchor is the midpoint between the two centres, so the joint is satisfied as made
		// and pulls on neither body. Any movement would come from a contact between the
		// overlapping spheres.
		desc->setAnchor(Vector4(0.25f, 0, 0, 1));
		Ref<Joint> joint = reversed ? manager->createJoint(desc, Transform(), b, a) : manager->createJoint(desc, Transform(), a, b);
		ASSERT_TRUE(joint);
		joint->setEnable(true);
		step(manager, 5);
		EXPECT_TRUE(log.empty());
		EXPECT_NEAR(0.5f, b->getTransform().getTranslation().x - a->getTransform().getTranslation().x, 1e-4f);
		manager->destroy();
	}
}

// A pair stays apart for as long as any joint between its two bodies is listed, enabled or not.
TEST(PhysicsManagerTest, PairsStayApartWhileAnyJointJoinsThem)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	manager->setGravity(Vector4(0, 0, 0, 0));
	std::vector<RecordingListener::Entry> log;
	manager->addCollisionListener(new RecordingListener(log, "manager"));
	Ref<Body> a = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 0, 0));
	Ref<Body> b = test::placeBody(manager, test::sphereDesc(0.5f), translation(0.5f, 0, 0));
	// c overlaps a just as b does but shares no joint with it, so it is the control: a–c must be
	// heard in every update while a–b stays silent.
	Ref<Body> c = test::placeBody(manager, test::sphereDesc(0.5f), translation(-0.5f, 0, 0));
	Ref<Joint> first = manager->createJoint(Ref<BallJointDesc>(new BallJointDesc()), Transform(), a, b);
	Ref<Joint> second = manager->createJoint(Ref<BallJointDesc>(new BallJointDesc()), Transform(), b, a);
	// A joint to the world has no second body. It must not stop a from colliding with bodies it
	// isn't joined to, which the count for a and c checks.
	Ref<Joint> toWorld = manager->createJoint(Ref<BallJointDesc>(new BallJointDesc()), Transform(), a, nullptr);
	ASSERT_TRUE(first && second && toWorld);

	// Counts the entries for one pair in either order. The whole log can't be used, as a also
	// meets c, and b and c lie exactly 1 apart, the sum of their radii.
	auto heard = [&](Body* x, Body* y) {
		int count = 0;
		for (const RecordingListener::Entry& entry : log)
		{
			if ((entry.body1 == x && entry.body2 == y) || (entry.body1 == y && entry.body2 == x))
				++count;
		}
		return count;
	};

	manager->update();
	EXPECT_EQ(0, heard(a, b));
	EXPECT_EQ(1, heard(a, c));
	// One of the two joints is gone, but the second, made in the opposite order, still keeps the
	// pair apart. Only when that is destroyed too does the next update report a and b.
	first->destroy();
	manager->update();
	EXPECT_EQ(0, heard(a, b));
	second->destroy();
	manager->update();
	EXPECT_EQ(1, heard(a, b));
	// Three updates have run by now, each with one report for a and c. The joints that came and
	// went between a and b did not affect this pair.
	EXPECT_EQ(3, heard(a, c));
	manager->destroy();
}

TEST(PhysicsManagerTest, RayQueries)
{
	test::TestResources resources;
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<Body> box = test::placeBody(manager, test::boxDesc(Vector4(1, 1, 1, 0)), Transform());
	Ref<Body> sphere = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 5, 0));
	Ref<StaticBodyDesc> groundDesc = new StaticBodyDesc();
	groundDesc->setShape(resources.heightfieldShape(test::flatHeightfield(16, Vector4(64, 4, 64, 0), -0.5f)));
	Ref<Body> ground = test::placeBody(manager, groundDesc, translation(20, 0, 0));

	QueryResult result;
	// No update has run, so queries have to find bodies where they were placed. Both sphere and
	// box lie on this ray and the nearer one is wanted.
	ASSERT_TRUE(manager->queryRay(Vector4(0.2f, 10, 0.1f, 1), Vector4(0, -1, 0, 0), 20.0f, nullptr, result));
	EXPECT_EQ(sphere.ptr(), result.body.ptr());

	// Ignoring the sphere, the ray goes on to the top of the box.
	result = QueryResult();
	// The result is reset before each query whose outcome is checked, so a hit left over from the
	// last one can't satisfy the test.
	ASSERT_TRUE(manager->queryRay(Vector4(0.2f, 10, 0.1f, 1), Vector4(0, -1, 0, 0), 20.0f, sphere, result));
	EXPECT_EQ(box.ptr(), result.body.ptr());
	expectNear(Vector4(0.2f, 1, 0.1f, 1), result.position, 1e-4f);
	expectNear(Vector4(0, 1, 0, 0), result.normal, 1e-4f);
	// From y = 10 down to the box's top at y = 1.
	EXPECT_NEAR(9.0f, result.distance, 1e-4f);

	// From inside the ignored sphere the ray reports the box, not the sphere.
	result = QueryResult();
	// The ray starts at the sphere's centre, so ignoring a body has to hold even when the ray
	// begins inside it.
	ASSERT_TRUE(manager->queryRay(Vector4(0, 5, 0, 1), Vector4(0, -1, 0, 0), 10.0f, sphere, result));
	EXPECT_EQ(box.ptr(), result.body.ptr());

	// The heightfield's surface lies at −0.5 × 4 / 2 = −1, at its own offset of 20 along x.
	result = QueryResult();
	ASSERT_TRUE(manager->queryRay(Vector4(23.3f, 5, -7.2f, 1), Vector4(0, -1, 0, 0), 10.0f, nullptr, result));
	EXPECT_EQ(ground.ptr(), result.body.ptr());
	expectNear(Vector4(23.3f, -1, -7.2f, 1), result.position, 1e-4f);
	expectNear(Vector4(0, 1, 0, 0), result.normal, 1e-4f);
	EXPECT_NEAR(6.0f, result.distance, 1e-4f);

	// A slanted ray onto the heightfield.
	result = QueryResult();
	// The direction has length 1, so distances are in world units. From y = 3 to −1 is a drop of
	// 4, which takes 4 / 0.8 = 5 along the ray and moves x by 5 × 0.6 to 18.
	ASSERT_TRUE(manager->queryRay(Vector4(15, 3, 0, 1), Vector4(0.6f, -0.8f, 0, 0), 10.0f, nullptr, result));
	EXPECT_EQ(ground.ptr(), result.body.ptr());
	expectNear(Vector4(18, -1, 0, 1), result.position, 1e-3f);
	EXPECT_NEAR(5.0f, result.distance, 1e-3f);

	// Too short, or pointing away.
	result = QueryResult();
	// A length of 4 from y = 10 ends at y = 6, just short of the sphere's top at 5.5.
	EXPECT_FALSE(manager->queryRay(Vector4(0, 10, 0, 1), Vector4(0, -1, 0, 0), 4.0f, nullptr, result));
	EXPECT_FALSE(manager->queryRay(Vector4(0, 10, 0, 1), Vector4(0, 1, 0, 0), 100.0f, nullptr, result));
	// A query that misses leaves the body in the result unset.
	EXPECT_FALSE(result.body);
	manager->destroy();
}

TEST(PhysicsManagerTest, SweepQueries)
{
	test::TestResources resources;
	Ref<PhysicsManagerBullet> manager = test::createManager();
	// The last argument puts the box in group 4. The ground below gets group 8, so a mask can
	// choose either one.
	Ref<Body> box = test::placeBody(manager, test::boxDesc(Vector4(1, 1, 1, 0), 4), Transform());
	Ref<StaticBodyDesc> groundDesc = new StaticBodyDesc();
	Ref<HeightfieldShapeDesc> groundShape = resources.heightfieldShape(test::flatHeightfield(16, Vector4(64, 4, 64, 0), -0.5f));
	groundShape->setGroup(8);
	groundDesc->setShape(groundShape);
	Ref<Body> ground = test::placeBody(manager, groundDesc, translation(20, 0, 0));

	// A sphere of radius 0.5 swept down onto the box touches it at the box's top.
	QueryResult result;
	ASSERT_TRUE(manager->querySweep(Vector4(0, 10, 0, 1), Vector4(0, -1, 0, 0), 20.0f, 0.5f, 0xFFFFFFFFu, nullptr, result));
	EXPECT_EQ(box.ptr(), result.body.ptr());
	EXPECT_NEAR(1.0f, result.position.y, 1e-3f);
	expectNear(Vector4(0, 1, 0, 0), result.normal, 1e-3f);
	// The distance runs from the start to the touched point, 10 − 1 = 9, and not to where the
	// sphere's centre stops, which would be 8.5.
	EXPECT_NEAR(9.0f, result.distance, 1e-3f);

	result = QueryResult();
	// A mask of 0 shares no bit with any group, and 3 shares none with 4 or 8, so both sweeps pass
	// through everything. The mask 4 | 1 needs just its one common bit to hit the box.
	EXPECT_FALSE(manager->querySweep(Vector4(0, 10, 0, 1), Vector4(0, -1, 0, 0), 20.0f, 0.5f, 0, nullptr, result));
	EXPECT_FALSE(manager->querySweep(Vector4(0, 10, 0, 1), Vector4(0, -1, 0, 0), 20.0f, 0.5f, 3, nullptr, result));
	EXPECT_FALSE(result.body);
	EXPECT_TRUE(manager->querySweep(Vector4(0, 10, 0, 1), Vector4(0, -1, 0, 0), 20.0f, 0.5f, 4 | 1, nullptr, result));
	EXPECT_EQ(box.ptr(), result.body.ptr());

	// Ignoring the box, the sweep goes on to the heightfield below it.
	result = QueryResult();
	ASSERT_TRUE(manager->querySweep(Vector4(0, 10, 0, 1), Vector4(0, -1, 0, 0), 20.0f, 0.5f, 0xFFFFFFFFu, box, result));
	EXPECT_EQ(ground.ptr(), result.body.ptr());
	// The heightfield is centred on x = 20 and 64 wide, so it also lies under x = 0. From 10 down
	// to its surface at −1 is 11.
	EXPECT_NEAR(11.0f, result.distance, 1e-3f);

	// Onto the heightfield, whose surface lies at −1.
	result = QueryResult();
	ASSERT_TRUE(manager->querySweep(Vector4(22, 5, 3, 1), Vector4(0, -1, 0, 0), 10.0f, 0.5f, 8, nullptr, result));
	EXPECT_EQ(ground.ptr(), result.body.ptr());
	EXPECT_NEAR(-1.0f, result.position.y, 1e-3f);
	EXPECT_NEAR(6.0f, result.distance, 1e-3f);
	manager->destroy();
}

TEST(PhysicsManagerTest, SpatialQueriesListStaticThenDynamicBodies)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<Body> far = test::placeBody(manager, test::boxDesc(Vector4(1, 1, 1, 0)), translation(100, 0, 0));
	Ref<Body> dynamicBody = test::placeBody(manager, test::sphereDesc(1.0f), translation(0, 0, 0));
	Ref<Body> staticBody = test::placeBody(manager, test::boxDesc(Vector4(1, 1, 1, 0)), translation(3, 0, 0));
	// Created but never enabled, so it isn't in the simulated world. Spatial queries go by the
	// manager's own list of bodies and still return it.
	Ref<Body> disabled = manager->createBody(test::sphereDesc(1.0f));
	disabled->setTransform(translation(0, 3, 0));

	RefArray<Body> bodies;
	// Bounds of the box at x = 3: centre 3, diagonal 2√3 ≈ 3.46; within 2 of the origin: 3 − 2 − 1.73 ≤ 0.
	EXPECT_EQ(3u, manager->querySpatial(Vector4(0, 0, 0, 1), 2.0f, QtAll, bodies));
	ASSERT_EQ(3u, bodies.size());
	// The dynamic sphere was created before this box, yet static bodies come first. Within each
	// kind the order is that of creation, so the disabled sphere comes last.
	EXPECT_EQ(staticBody.ptr(), bodies[0]);
	EXPECT_EQ(dynamicBody.ptr(), bodies[1]);
	EXPECT_EQ(disabled.ptr(), bodies[2]);

	EXPECT_EQ(2u, manager->querySpatial(Vector4(0, 0, 0, 1), 2.0f, QtDynamic, bodies));
	EXPECT_EQ(1u, manager->querySpatial(Vector4(0, 0, 0, 1), 2.0f, QtStatic, bodies));
	// With no type asked for, nothing matches. The array still held one body from the query above,
	// so its size of 0 shows that each query replaces the contents and does not append.
	EXPECT_EQ(0u, manager->querySpatial(Vector4(0, 0, 0, 1), 2.0f, 0, bodies));
	EXPECT_EQ(0u, bodies.size());
	// The far box is 5 below the query's centre, beyond the radius of 4, but its bounding radius
	// of about 1.73 reaches into it: 5 − 4 − 1.73 < 0.
	EXPECT_EQ(1u, manager->querySpatial(Vector4(100, 5, 0, 1), 4.0f, QtAll, bodies));
	EXPECT_EQ(far.ptr(), bodies[0]);
	manager->destroy();
}

// Bodies destroyed one at a time, in any order, leave the others listed in creation order, also
// once the list has been closed up, and a body made afterwards comes last.
TEST(PhysicsManagerTest, DestroyedBodiesLeaveTheOthersInCreationOrder)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	RefArray<Body> statics;
	RefArray<Body> dynamics;
	for (int i = 0; i < 12; ++i)
	{
		statics.push_back(test::placeBody(manager, test::boxDesc(Vector4(0.5f, 0.5f, 0.5f, 0)), translation(float(i) * 2.0f, 0, 0)));
		dynamics.push_back(test::placeBody(manager, test::sphereDesc(0.5f), translation(float(i) * 2.0f, 5, 0)));
	}
	// The radius of 1000 takes in every body, so the type mask alone selects and the result shows
	// the manager's list in its own order.
	auto listed = [&](uint32_t types) {
		RefArray<Body> bodies;
		manager->querySpatial(Vector4(11, 2.5f, 0, 1), 1000.0f, types, bodies);
		return std::vector<Body*>(bodies.begin(), bodies.end());
	};

	// Every third body, then more from the end and the front, so that the lists close up on the way.
	std::vector<Body*> keptStatics, keptDynamics;
	for (int i = 0; i < 12; ++i)
	{
		// Indices 0, 1, 3, 6, 9, 10 and 11 go, which keeps statics 2, 4, 5, 7 and 8. The dynamics
		// are taken from the other end, so they lose the same number of bodies in the opposite
		// order.
		if (i % 3 == 0 || i >= 9 || i == 1)
		{
			statics[i]->destroy();
			dynamics[11 - i]->destroy();
		}
		else
		{
			keptStatics.push_back(statics[i]);
			keptDynamics.push_back(dynamics[11 - i]);
		}
	}
	// The dynamics were visited from 11 down to 0, so the kept ones were gathered as 9, 7, 6, 4,
	// 3. Reversed, they stand in creation order.
	std::reverse(keptDynamics.begin(), keptDynamics.end());
	EXPECT_EQ(keptStatics, listed(QtStatic));
	EXPECT_EQ(keptDynamics, listed(QtDynamic));
	int32_t count = 0, active = 0;
	manager->getBodyCount(count, active);
	EXPECT_EQ(int32_t(keptStatics.size() + keptDynamics.size()), count);

	// Destroying twice changes nothing; a new body comes after those left.
	statics[0]->destroy();
	// A new body must not take the place of a destroyed one in the listing, or it would appear
	// before older bodies.
	Ref<Body> late = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 9, 0));
	keptDynamics.push_back(late);
	EXPECT_EQ(keptDynamics, listed(QtDynamic));
	for (int i = 0; i < 100; ++i)
		manager->update();
	manager->destroy();
	// A destroyed manager still answers queries, with an empty result.
	EXPECT_TRUE(listed(QtAll).empty());
}

TEST(PhysicsManagerTest, BodyCountAddsEnabledAndAwakeBodies)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	test::placeBody(manager, test::boxDesc(Vector4(1, 1, 1, 0)), Transform());
	test::placeBody(manager, test::sphereDesc(1.0f), translation(0, 5, 0));
	Ref<DynamicBodyDesc> sleeping = test::sphereDesc(1.0f);
	// This body is enabled but starts asleep, so it counts among the bodies and not among the
	// active ones.
	sleeping->setActive(false);
	test::placeBody(manager, sleeping, translation(10, 5, 0));
	// Not enabled, so it is in neither number, which is why four created bodies give a count of 3.
	Ref<Body> neverEnabled = manager->createBody(test::sphereDesc(1.0f));

	// The library puts static bodies to sleep as they enter the world, so only the falling sphere is awake.
	int32_t count = 0, active = 0;
	manager->getBodyCount(count, active);
	EXPECT_EQ(3, count);
	EXPECT_EQ(1, active);
	// getBodyCount adds to its arguments and does not overwrite them: 3 + 3 = 6 and 1 + 1 = 2.
	// Callers must set both to zero first.
	manager->getBodyCount(count, active);
	EXPECT_EQ(6, count);
	EXPECT_EQ(2, active);
	manager->destroy();
}

// A listener may destroy or disable a body during a step. The body remains in the world until that
// step is over, so the step never works on a body that has been removed under it.
TEST(PhysicsManagerTest, ListenerChangesTakeEffectWhenTheStepEnds)
{
	enum Action { Destroy, Disable };
	for (Action action : { Destroy, Disable })
	{
		SCOPED_TRACE(action == Destroy ? "destroy" : "disable");
		struct Changer : CollisionListener
		{
			Action action;
			int heard = 0;
			// Starts at −1, which no count can give, so a listener that was never called can't
			// pass for one that counted.
			int countInside = -1;
			PhysicsManager* manager = nullptr;
			void notify(const CollisionInfo& info) override
			{
				++heard;
				// Either body of the pair can be the sphere, so the dynamic one is picked by its
				// type. The ground must stay.
				Body* body = checkedCast<DynamicBody>(info.body1) ? info.body1 : info.body2;
				if (action == Destroy)
					body->destroy();
				else
					body->setEnable(false);
				int32_t active = 0;
				countInside = 0;
				manager->getBodyCount(countInside, active);
			}
		};
		Ref<PhysicsManagerBullet> manager = test::createManager();
		Ref<Changer> changer = new Changer();
		changer->action = action;
		changer->manager = manager;
		manager->addCollisionListener(changer);
		test::placeBody(manager, test::boxDesc(Vector4(5, 1, 5, 0)), Transform());
		Ref<Body> sphere = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 1.4f, 0));
		// A second sphere keeps the step busy with the world's bodies after the first change.
		test::placeBody(manager, test::sphereDesc(0.5f), translation(3, 1.4f, 0));

		manager->update();
		// Each sphere touches the ground, so there is one report for each, and the second still
		// comes after the first sphere has been destroyed or disabled.
		EXPECT_EQ(2, changer->heard);
		// The ground and both spheres are still counted from inside the last notify, although both
		// spheres have been told to go by then. After the update only the ground is left.
		EXPECT_EQ(3, changer->countInside);
		int32_t count = 0, active = 0;
		manager->getBodyCount(count, active);
		EXPECT_EQ(1, count);
		EXPECT_FALSE(sphere->isEnable());
		step(manager, 10);
		EXPECT_EQ(2, changer->heard);
		manager->destroy();
	}
}

TEST(PhysicsManagerTest, CreationFailuresWriteOneLine)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<DynamicBodyDesc> noShape = new DynamicBodyDesc();
	Ref<DynamicBodyDesc> oddShape = new DynamicBodyDesc();
	oddShape->setShape(new ShapeDescOfNoKind());
	// This descriptor has a usable shape, so creation gets past the shape and fails on the body's
	// own type.
	Ref<BodyDescOfNoKind> oddBody = new BodyDescOfNoKind();
	oddBody->setShape(new SphereShapeDesc());
	Ref<DynamicBodyDesc> unboundMesh = new DynamicBodyDesc();
	unboundMesh->setShape(new MeshShapeDesc());
	Ref<StaticBodyDesc> unboundHeightfield = new StaticBodyDesc();
	unboundHeightfield->setShape(new HeightfieldShapeDesc());
	struct Case
	{
		// Plain pointers: the references above own the descriptors and have to outlive the table.
		const BodyDesc* desc;
		const wchar_t* line;
	};
	const Case cases[] = {
		{ noShape, L"Unable to create body, no shape defined" },
		{ oddShape, L"Unsupported shape type \"test.physics.ShapeDescOfNoKind\"" },
		{ oddBody, L"Unsupported body type \"test.physics.BodyDescOfNoKind\"" },
		{ unboundMesh, L"Unable to load mesh resource" },
		{ unboundHeightfield, L"Unable to load heightfield resource" },
	};
	for (const Case& c : cases)
	{
		// A fresh capture for each case, so the one line found belongs to that case alone.
		test::LogCapture errors;
		EXPECT_FALSE(manager->createBody(c.desc));
		ASSERT_EQ(1u, errors.lines().size());
		EXPECT_EQ(c.line, errors.lines()[0]);
	}
	{
		test::LogCapture errors;
		// A null descriptor is refused silently, for bodies and joints alike. Failures with a
		// descriptor each write their line.
		EXPECT_FALSE(manager->createBody(nullptr));
		Ref<Body> body = manager->createBody(test::sphereDesc(1.0f));
		EXPECT_FALSE(manager->createJoint(nullptr, Transform(), body, nullptr));
		EXPECT_TRUE(errors.lines().empty());
		EXPECT_FALSE(manager->createJoint(Ref<JointDescOfNoKind>(new JointDescOfNoKind()), Transform(), body, nullptr));
		ASSERT_EQ(1u, errors.lines().size());
		EXPECT_EQ(L"Unable to create joint, unknown joint type \"test.physics.JointDescOfNoKind\"", errors.lines()[0]);
	}
	// Failed creations leave nothing behind: only the one sphere above is listed.
	RefArray<Body> bodies;
	EXPECT_EQ(1u, manager->querySpatial(Vector4(0, 0, 0, 1), 1000.0f, QtAll, bodies));
	manager->destroy();
}

TEST(PhysicsManagerTest, JointsRefuseBodiesOfAnotherManager)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<PhysicsManagerBullet> other = test::createManager();
	Ref<Body> own = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 0, 0));
	Ref<Body> ownStatic = test::placeBody(manager, test::boxDesc(Vector4(1, 1, 1, 0)), translation(0, -3, 0));
	Ref<Body> foreign = test::placeBody(other, test::sphereDesc(0.5f), translation(0, 2, 0));
	Ref<Body> foreignStatic = test::placeBody(other, test::boxDesc(Vector4(1, 1, 1, 0)), translation(0, 5, 0));
	Ref<Body> destroyed = test::placeBody(manager, test::sphereDesc(0.5f), translation(3, 0, 0));
	// The reference keeps the object alive, but once destroyed the body belongs to no manager, so
	// a joint must refuse it as it does a foreign one.
	destroyed->destroy();

	Ref<JointDesc> descs[] = { new BallJointDesc(), new HingeJointDesc(), new ConeTwistJointDesc() };
	struct Case
	{
		Body* body1;
		Body* body2;
	};
	// Covers a foreign body alone, as first and as second body, both static and dynamic, and a
	// destroyed one. With three kinds of joint that makes 18 refusals, each with a single log
	// line.
	const Case cases[] = {
		{ foreign, nullptr }, { foreignStatic, nullptr }, { own, foreign }, { foreign, own }, { own, foreignStatic }, { own, destroyed },
	};
	for (const JointDesc* desc : descs)
	{
		for (const Case& c : cases)
		{
			test::LogCapture errors;
			EXPECT_FALSE(manager->createJoint(desc, Transform(), c.body1, c.body2));
			ASSERT_EQ(1u, errors.lines().size());
			EXPECT_EQ(L"Unable to create joint; bodies are not bodies of this manager", errors.lines()[0]);
		}
	}
	// Both worlds still step, each with its own bodies.
	step(manager, 10);
	step(other, 10);
	EXPECT_LT(own->getTransform().getTranslation().y, 0.0f);
	EXPECT_LT(foreign->getTransform().getTranslation().y, 2.0f);
	// The same manager still joins its own dynamic body to its own static one, so it was ownership
	// that caused the refusals and not the static body.
	Ref<Joint> joint = manager->createJoint(Ref<BallJointDesc>(new BallJointDesc()), Transform(), own, ownStatic);
	EXPECT_TRUE(joint);
	other->destroy();
	manager->destroy();
}

TEST(PhysicsManagerTest, DestroyEndsEveryBodyAndJoint)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<Body> a = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 0, 0));
	Ref<Body> b = test::placeBody(manager, test::boxDesc(Vector4(1, 1, 1, 0)), translation(0, 3, 0));
	Ref<Joint> joint = manager->createJoint(Ref<BallJointDesc>(new BallJointDesc()), Transform(), a, b);
	joint->setEnable(true);
	// The test's references keep the body and joint objects alive after this, so their state can
	// still be read: disabled, with the joint having let go of its bodies.
	manager->destroy();
	EXPECT_FALSE(a->isEnable());
	EXPECT_FALSE(joint->isEnable());
	EXPECT_FALSE(joint->getBody1());
	RefArray<Body> bodies;
	EXPECT_EQ(0u, manager->querySpatial(Vector4(0, 0, 0, 1), 1000.0f, QtAll, bodies));
	// The manager can be created again.
	EXPECT_TRUE(manager->create(1.0f / 60.0f));
	// Created once more over a live world: what lived in the old one ends with it.
	Ref<Body> c = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 0, 0));
	// Called with no destroy before it. The old world has to be ended first, or c would go on
	// referring to a world that is gone.
	EXPECT_TRUE(manager->create(1.0f / 60.0f));
	EXPECT_FALSE(c->isEnable());
	EXPECT_EQ(0u, manager->querySpatial(Vector4(0, 0, 0, 1), 1000.0f, QtAll, bodies));
	manager->update();
	manager->destroy();
}

TEST(PhysicsManagerTest, CollidingPairsFollowTheContactRecords)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<Body> ground = test::placeBody(manager, test::boxDesc(Vector4(5, 1, 5, 0)), Transform());
	Ref<Body> sphere = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 1.4f, 0));
	test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 10, 0));
	manager->update();
	// Filled with five empty pairs beforehand, so a final size of 1 shows that the vector is
	// replaced and not added to.
	std::vector<CollisionPair> pairs(5);
	ASSERT_EQ(1, manager->getCollidingPairs(pairs));
	ASSERT_EQ(1u, pairs.size());
	EXPECT_TRUE((pairs[0].body1 == ground && pairs[0].body2 == sphere) || (pairs[0].body1 == sphere && pairs[0].body2 == ground));
	manager->destroy();
}

// Dropping the last reference to the manager must have the same effect as calling destroy. Bodies
// and joints held elsewhere don't keep it alive.
TEST(PhysicsManagerTest, ReleasingTheManagerDestroysWhatIsLeft)
{
	Ref<PhysicsManagerBullet> manager = test::createManager();
	Ref<Body> body = test::placeBody(manager, test::sphereDesc(0.5f), Transform());
	Ref<Joint> joint = manager->createJoint(Ref<BallJointDesc>(new BallJointDesc()), Transform(), body, nullptr);
	joint->setEnable(true);
	manager = nullptr;
	EXPECT_FALSE(body->isEnable());
	EXPECT_FALSE(joint->isEnable());
	// Both are inert now: enabling again reaches no world.
	body->setEnable(true);
	EXPECT_FALSE(body->isEnable());
}

// A delivery whose first body is null still reaches the manager's listeners and those of the
// second body.
TEST(PhysicsManagerTest, DeliverySkipsAMissingBody)
{
	struct Relay : CollisionListener
	{
		PhysicsManager* manager = nullptr;
		Body* body = nullptr;
		bool relayed = false;
		void notify(const CollisionInfo&) override
		{
			if (relayed)
				return;
			// Set before the nested delivery, because the relay is itself a listener of the
			// manager and is called again by it. Without the flag the two would call each other
			// without end.
			relayed = true;
			CollisionInfo info;
			info.body2 = body;
			// This is accepted because it runs inside a step. The same call made outside update
			// delivers nothing.
			manager->notifyCollisionListeners(info);
		}
	};
	Ref<PhysicsManagerBullet> manager = test::createManager();
	std::vector<RecordingListener::Entry> log;
	Ref<Body> ground = test::placeBody(manager, test::boxDesc(Vector4(5, 1, 5, 0)), Transform());
	Ref<Body> sphere = test::placeBody(manager, test::sphereDesc(0.5f), translation(0, 1.4f, 0));
	Ref<Relay> relay = new Relay();
	relay->manager = manager;
	relay->body = sphere;
	// The relay has to be added before the recorder. Its nested delivery then runs to the end
	// before the step's own report reaches the recorder, which gives the order checked below.
	manager->addCollisionListener(relay);
	manager->addCollisionListener(new RecordingListener(log, "manager"));
	sphere->addCollisionListener(new RecordingListener(log, "sphere"));

	manager->update();
	// The relayed delivery (no first body) comes first, then the step's own.
	ASSERT_EQ(4u, log.size());
	EXPECT_EQ("manager", log[0].name);
	EXPECT_EQ(nullptr, log[0].body1);
	EXPECT_EQ("sphere", log[1].name);
	EXPECT_EQ(nullptr, log[1].body1);
	EXPECT_EQ(sphere.ptr(), log[1].body2);
	EXPECT_EQ("manager", log[2].name);
	EXPECT_EQ("sphere", log[3].name);
	manager->destroy();
}
