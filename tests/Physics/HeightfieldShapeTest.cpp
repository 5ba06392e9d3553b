/*
 * Calls the Bullet heightfield shape directly, with no physics world, and checks the triangles and
 * bounds it reports. A callback collects the triangles for a query box, and the tests compare
 * corners, heights and winding with a small terrain. The last test gives the shape an unbound
 * reference, for which it must produce no triangles and a box without size.
 */
#include <set>
#include <vector>
#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <gtest/gtest.h>
#include "Physics/Bullet/HeightfieldShapeBullet.h"
#include "PhysicsTestSupport.h"

using namespace korvane;
using namespace korvane::physics;

namespace
{

struct Triangle
{
	btVector3 corners[3];
	int part;
	int index;
};

class CollectingCallback : public btTriangleCallback
{
public:
	void processTriangle(btVector3* triangle, int partId, int triangleIndex) override
	{
		// The corners are copied because the array belongs to the caller and need not outlive the
		// call.
		triangles.push_back({ { triangle[0], triangle[1], triangle[2] }, partId, triangleIndex });
	}

	std::vector<Triangle> triangles;
};

//! A shape over a heightfield served by a test resource manager.
class ShapeOver
{
public:
	explicit ShapeOver(Heightfield* heightfield)
		: m_desc(m_resources.heightfieldShape(heightfield))
		, m_shape(m_desc->getHeightfield())
	{
	}

	HeightfieldShapeBullet& shape() { return m_shape; }

private:
	// Members are built in this order, and each one needs the one before it: the resources serve
	// the description, whose reference goes to the shape.
	test::TestResources m_resources;
	Ref<HeightfieldShapeDesc> m_desc;
	HeightfieldShapeBullet m_shape;
};

}

TEST(PhysicsHeightfieldShapeTest, QueryBoxIsCutIntoSixteenCells)
{
	ShapeOver over(test::flatHeightfield(8, Vector4(16, 2, 16, 0), 0.0f));
	CollectingCallback callback;
	// The box is widened to run from -1 to 2 on both axes and cut into 4 steps of 3 / 4 = 0.75.
	// That gives 16 cells of two triangles each, 32 in all.
	over.shape().processAllTriangles(&callback, btVector3(0.2f, -5, 0.2f), btVector3(0.8f, 5, 0.8f));
	ASSERT_EQ(32u, callback.triangles.size());
	// These values are exact in floating point, so looking them up in a set is reliable.
	const std::set<float> grid = { -1.0f, -0.25f, 0.5f, 1.25f, 2.0f };
	for (const Triangle& t : callback.triangles)
	{
		EXPECT_EQ(0, t.part);
		for (const btVector3& c : t.corners)
		{
			EXPECT_EQ(1u, grid.count(c.x())) << c.x();
			EXPECT_EQ(1u, grid.count(c.z())) << c.z();
			EXPECT_EQ(0.0f, c.y());
		}
	}
	// First cell: (−1, −1) to (−0.25, −0.25), split along its diagonal.
	const Triangle& first = callback.triangles[0];
	EXPECT_EQ(0, first.index);
	// The corner order makes both triangles of the cell face up: the cross product of the edges
	// from the first corner points along +y. Reversing it would turn the surface over.
	EXPECT_EQ(btVector3(-1, 0, -1), first.corners[0]);
	EXPECT_EQ(btVector3(-1, 0, -0.25f), first.corners[1]);
	EXPECT_EQ(btVector3(-0.25f, 0, -0.25f), first.corners[2]);
	const Triangle& second = callback.triangles[1];
	EXPECT_EQ(1, second.index);
	EXPECT_EQ(btVector3(-0.25f, 0, -0.25f), second.corners[0]);
	EXPECT_EQ(btVector3(-0.25f, 0, -1), second.corners[1]);
	EXPECT_EQ(btVector3(-1, 0, -1), second.corners[2]);
	// The cells run along z inside x.
	EXPECT_EQ(btVector3(-1, 0, -0.25f), callback.triangles[2].corners[0]);
}

TEST(PhysicsHeightfieldShapeTest, CornersTakeTheHeightfieldsHeights)
{
	Ref<Heightfield> heightfield = test::flatHeightfield(4, Vector4(8, 2, 8, 0), 0.0f);
	// Column 1 of row 0 lies at (−2, −4).
	heightfield->getHeights()[1] = 0.5f;
	ShapeOver over(heightfield);
	CollectingCallback callback;
	// A query box without any size, placed right on the raised sample, must still produce
	// triangles around it.
	over.shape().processAllTriangles(&callback, btVector3(-2, 0, -4), btVector3(-2, 0, -4));
	// Without this flag the test would pass even if no corner touched the sample.
	bool found = false;
	for (const Triangle& t : callback.triangles)
	{
		for (const btVector3& c : t.corners)
		{
			if (c.x() == -2.0f && c.z() == -4.0f)
			{
				EXPECT_FLOAT_EQ(0.5f, c.y());
				found = true;
			}
		}
	}
	EXPECT_TRUE(found);
}

TEST(PhysicsHeightfieldShapeTest, BoundsScalingNameAndInertia)
{
	ShapeOver over(test::flatHeightfield(4, Vector4(8, 2, 6, 0), 0.0f));
	HeightfieldShapeBullet& shape = over.shape();
	EXPECT_EQ(FAST_CONCAVE_MESH_PROXYTYPE, shape.getShapeType());
	EXPECT_STREQ("HEIGHTFIELD", shape.getName());
	EXPECT_EQ(0.0f, shape.getMargin());

	btTransform identity;
	identity.setIdentity();
	btVector3 mn, mx;
	shape.getAabb(identity, mn, mx);
	// Half of the extent (8, 2, 6) on each side of the origin.
	EXPECT_EQ(btVector3(-4, -1, -3), mn);
	EXPECT_EQ(btVector3(4, 1, 3), mx);

	// A quarter turn about y swaps the x and z half sizes.
	btTransform turned(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI), btVector3(10, 0, 0));
	shape.getAabb(turned, mn, mx);
	// The half size along x is now 3, so the box runs from 10 - 3 = 7 to 10 + 3 = 13. The rotation
	// rounds, hence the tolerance.
	EXPECT_NEAR(7.0f, mn.x(), 1e-5f);
	EXPECT_NEAR(13.0f, mx.x(), 1e-5f);
	EXPECT_NEAR(-4.0f, mn.z(), 1e-5f);

	shape.setLocalScaling(btVector3(2, 2, 2));
	EXPECT_EQ(btVector3(2, 2, 2), shape.getLocalScaling());
	shape.getAabb(identity, mn, mx);
	// The scaling is stored and returned but leaves the bounds as they were.
	EXPECT_EQ(btVector3(4, 1, 3), mx);

	// Starts out nonzero, so the shape has to write the zero itself, whatever the mass.
	btVector3 inertia(1, 1, 1);
	shape.calculateLocalInertia(50.0f, inertia);
	EXPECT_EQ(btVector3(0, 0, 0), inertia);
}

TEST(PhysicsHeightfieldShapeTest, UnboundReferenceAnswersNothing)
{
	// Braces are needed, since with parentheses this line would declare a function.
	HeightfieldShapeBullet shape{ resource::ResourceRef<Heightfield>() };
	CollectingCallback callback;
	shape.processAllTriangles(&callback, btVector3(0, 0, 0), btVector3(1, 1, 1));
	EXPECT_TRUE(callback.triangles.empty());
	const btTransform placed(btQuaternion::getIdentity(), btVector3(1, 2, 3));
	// Values that cannot be the answer show that both corners are written: the box shrinks to the
	// position of the transform.
	btVector3 mn(7, 7, 7), mx(8, 8, 8);
	shape.getAabb(placed, mn, mx);
	EXPECT_EQ(btVector3(1, 2, 3), mn);
	EXPECT_EQ(btVector3(1, 2, 3), mx);
}
