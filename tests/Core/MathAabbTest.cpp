/*
 * Checks an axis-aligned box: its empty state, containment, corners and edges, transforming and
 * growing. Much rests on one convention: in an empty box mn is above mx on x, y and z, so no point
 * fits between them and the first point or box grown into it sets both bounds. Edges are pairs of
 * indices into the array getCorners fills, so the order of the corners and the edge table must
 * change together. Exact comparison is used except where a rotation brings in rounding.
 */
#include <gtest/gtest.h>
#include "Core/Math/Aabb.h"

using namespace korvane;

// Two vectors of four floats fill the box exactly, 2 * 16 = 32 bytes. With this alignment one more
// field would make it 48 and stop the build.
static_assert(alignof(Aabb) == 16 && sizeof(Aabb) == 32);

namespace
{

// Leaves w out, so a result may carry any value there. A tolerance of 0 asks for equal values.
void expectVector3(const Vector4& actual, const Vector4& expected, float tolerance)
{
	EXPECT_NEAR(actual.x, expected.x, tolerance);
	EXPECT_NEAR(actual.y, expected.y, tolerance);
	EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}

TEST(MathAabb, EmptyBoxHoldsNothing)
{
	const Aabb box;
	EXPECT_TRUE(box.empty());
	// The limits are the largest finite float, the wrong way round.
	EXPECT_EQ(box.mn, Vector4(3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 0.0f));
	EXPECT_EQ(box.mx, Vector4(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 0.0f));

	// The two extreme points each satisfy one of the reversed bounds, so a check that looked at
	// only mn or only mx would let one in.
	const Vector4 points[] =
	{
		Vector4(0.0f, 0.0f, 0.0f, 1.0f),
		Vector4(3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 1.0f),
		Vector4(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 1.0f),
	};
	for (const Vector4& p : points)
		EXPECT_FALSE(box.inside(p));
}

TEST(MathAabb, InsideIncludesTheFacesAndIgnoresW)
{
	const Aabb box(Vector4(-1.0f, 0.0f, 2.0f, 0.0f), Vector4(1.0f, 4.0f, 3.0f, 0.0f));
	EXPECT_FALSE(box.empty());

	struct Case { Vector4 p; bool inside; };
	// Each of the last four points breaks a single bound on a single axis, so no axis can be
	// skipped unnoticed.
	const Case cases[] =
	{
		{ { 0.0f, 2.0f, 2.5f, 1.0f }, true },
		{ { -1.0f, 2.0f, 2.5f, 1.0f }, true },	// on a face
		{ { 1.0f, 4.0f, 3.0f, 1.0f }, true },	// a corner
		{ { 0.0f, 2.0f, 2.5f, 100.0f }, true },	// w does not count
		{ { 1.0001f, 2.0f, 2.5f, 1.0f }, false },
		{ { 0.0f, -0.0001f, 2.5f, 1.0f }, false },
		{ { 0.0f, 2.0f, 3.5f, 1.0f }, false },
		{ { 0.0f, 2.0f, 1.9f, 1.0f }, false },
	};
	for (const Case& c : cases)
		EXPECT_EQ(box.inside(c.p), c.inside) << c.p.x << ", " << c.p.y << ", " << c.p.z;
}

TEST(MathAabb, CornersAndEdges)
{
	const Aabb box(Vector4(-1.0f, -2.0f, -3.0f, 0.0f), Vector4(4.0f, 5.0f, 6.0f, 0.0f));
	Vector4 corners[8];
	box.getCorners(corners);

	// Corners 0 to 3 go round the face at mn.z and 4 to 7 go round the one at mx.z in the same
	// order, so corner i and corner i + 4 differ only in z.
	const Vector4 expected[8] =
	{
		{ -1.0f, -2.0f, -3.0f, 1.0f }, { -1.0f, 5.0f, -3.0f, 1.0f }, { 4.0f, 5.0f, -3.0f, 1.0f }, { 4.0f, -2.0f, -3.0f, 1.0f },
		{ -1.0f, -2.0f, 6.0f, 1.0f }, { -1.0f, 5.0f, 6.0f, 1.0f }, { 4.0f, 5.0f, 6.0f, 1.0f }, { 4.0f, -2.0f, 6.0f, 1.0f },
	};
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(corners[i], expected[i]) << "corner " << i;

	// Every edge joins two corners that differ on exactly one axis, and each corner has three edges.
	int degree[8] = {};
	for (const Aabb::Edge& e : Aabb::getEdges())
	{
		// Axes the two corners share cancel to exactly 0, so counting the others gives the number
		// of axes the edge runs along.
		const Vector4 d = corners[e[0]] - corners[e[1]];
		EXPECT_EQ((d.x != 0.0f) + (d.y != 0.0f) + (d.z != 0.0f), 1) << e[0] << "-" << e[1];
		++degree[e[0]];
		++degree[e[1]];
	}
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(degree[i], 3);

	// Eight corners with three edges each, every edge counted twice, make 12 edges, so 11 is the
	// last index. Edge 7-3 joins the two z faces.
	const Aabb::Edge first = Aabb::getEdges()[0], last = Aabb::getEdges()[11];
	EXPECT_EQ(first, (Aabb::Edge{ 0, 1 }));
	EXPECT_EQ(last, (Aabb::Edge{ 7, 3 }));
}

TEST(MathAabb, TransformMatchesReference)
{
	// Expected: the eight corners rotated (Rodrigues' formula) and translated in Python,
	// then bounded lane by lane.
	struct Case { Vector4 mn, mx, translation, axis; float angle; Vector4 rmn, rmx; };
	// The second case can be followed by hand: a quarter turn about y takes z to x and x to -z, so
	// x spans 0 to 3, y 0 to 1 and z -2 to 0. Adding (5, -1, 2) gives 5 to 8, -1 to 0 and 0 to 2.
	// The axis of the third case is not of unit length, and its numbers hold only if fromAxisAngle
	// normalises it.
	const Case cases[] =
	{
		{ { -1.0f, -1.0f, -1.0f, 0.0f }, { 1.0f, 1.0f, 1.0f, 0.0f }, { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 1.0f, 0.0f }, 0.785398163f,
		  { -1.41421356f, -1.41421356f, -1.0f, 0.0f }, { 1.41421356f, 1.41421356f, 1.0f, 0.0f } },
		{ { 0.0f, 0.0f, 0.0f, 0.0f }, { 2.0f, 1.0f, 3.0f, 0.0f }, { 5.0f, -1.0f, 2.0f, 0.0f }, { 0.0f, 1.0f, 0.0f, 0.0f }, 1.57079633f,
		  { 5.0f, -1.0f, 0.0f, 0.0f }, { 8.0f, 0.0f, 2.0f, 0.0f } },
		{ { -1.0f, 2.0f, 0.5f, 0.0f }, { 3.0f, 2.5f, 4.0f, 0.0f }, { -3.0f, 7.0f, 1.0f, 0.0f }, { 1.0f, 2.0f, -1.0f, 0.0f }, 1.3f,
		  { -1.78217706f, 5.51390195f, -1.23327745f, 0.0f }, { 2.42122591f, 8.72001726f, 3.84016473f, 0.0f } },
		// a box of one point stays one point
		{ { 1.0f, 1.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 1.0f, 0.0f }, { 0.5f, 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f, 0.0f }, 0.4f,
		  { 1.5f, 0.531642652f, 1.31047934f, 0.0f }, { 1.5f, 0.531642652f, 1.31047934f, 0.0f } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.angle);
		const Transform t(c.translation, Quaternion::fromAxisAngle(c.axis, c.angle));
		const Aabb r = Aabb(c.mn, c.mx).transform(t);
		expectVector3(r.mn, c.rmn, 4e-6f);
		expectVector3(r.mx, c.rmx, 4e-6f);
	}
}

TEST(MathAabb, TransformOfEmptyBoxStaysEmpty)
{
	const Transform t(Vector4(1.0f, 2.0f, 3.0f, 0.0f), Quaternion::fromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), 0.5f));
	// Bounding the corners of the reversed limits like those of an ordinary box would give a huge
	// box that does hold points, so emptiness has to survive the transform.
	const Aabb r = Aabb().transform(t);
	EXPECT_TRUE(r.empty());
	EXPECT_FALSE(r.inside(Vector4(1.0f, 2.0f, 3.0f, 1.0f)));
}

TEST(MathAabb, GrowByPointsAndBoxes)
{
	Aabb box;
	box.grow(Vector4(1.0f, -2.0f, 3.0f, 1.0f));
	EXPECT_FALSE(box.empty());
	expectVector3(box.mn, Vector4(1.0f, -2.0f, 3.0f, 0.0f), 0.0f);
	expectVector3(box.mx, Vector4(1.0f, -2.0f, 3.0f, 0.0f), 0.0f);

	// Each side moves by itself: mn.x drops from 1 to -1, mx.y rises from -2 to 0 and mx.z from 3
	// to 5, while the other bounds stay.
	box.grow(Vector4(-1.0f, 0.0f, 5.0f, 1.0f));
	expectVector3(box.mn, Vector4(-1.0f, -2.0f, 3.0f, 0.0f), 0.0f);
	expectVector3(box.mx, Vector4(1.0f, 0.0f, 5.0f, 0.0f), 0.0f);

	// Growing by an empty box changes nothing; growing an empty box by a box copies it.
	const Aabb before = box;
	box.grow(Aabb());
	EXPECT_EQ(box.mn, before.mn);
	EXPECT_EQ(box.mx, before.mx);

	Aabb other;
	other.grow(box);
	expectVector3(other.mn, box.mn, 0.0f);
	expectVector3(other.mx, box.mx, 0.0f);

	// The boxes overlap only in part, so bounds come from both: mn.z drops to -10 and mx.x rises
	// to 20, but mn.x stays -1 and mx.z stays 5.
	box.grow(Aabb(Vector4(0.0f, 0.0f, -10.0f, 0.0f), Vector4(20.0f, 1.0f, 0.0f, 0.0f)));
	expectVector3(box.mn, Vector4(-1.0f, -2.0f, -10.0f, 0.0f), 0.0f);
	expectVector3(box.mx, Vector4(20.0f, 1.0f, 5.0f, 0.0f), 0.0f);
}
