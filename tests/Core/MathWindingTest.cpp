#include <cmath>
#include <vector>
#include <gtest/gtest.h>
#include "Core/Math/Winding3.h"

using namespace korvane;

namespace
{

Winding3 makeWinding(std::initializer_list<Vector4> points)
{
	Winding3 w;
	w.points = points;
	return w;
}

void expectPoints(const std::vector<Vector4>& actual, const std::vector<Vector4>& expected, float tolerance = 1e-6f)
{
	ASSERT_EQ(actual.size(), expected.size());
	for (size_t i = 0; i < actual.size(); ++i)
	{
		for (int lane = 0; lane < 4; ++lane)
			EXPECT_NEAR(actual[i][lane], expected[i][lane], tolerance) << "point " << i << " lane " << lane;
	}
}

const Vector4 c_square[] =
{
	{ 0.0f, 0.0f, 0.0f, 1.0f },
	{ 2.0f, 0.0f, 0.0f, 1.0f },
	{ 2.0f, 2.0f, 0.0f, 1.0f },
	{ 0.0f, 2.0f, 0.0f, 1.0f },
};

}

TEST(MathWinding3, AngleIndicesTable)
{
	struct Case
	{
		std::vector<Vector4> points;
		bool found;
		uint32_t indices[3];
	};
	const Case cases[] =
	{
		// too few points
		{ {}, false, {} },
		{ { { 0, 0, 0, 1 }, { 1, 0, 0, 1 } }, false, {} },
		// a plain triangle: the first point, with the last as its previous
		{ { { 0, 0, 0, 1 }, { 1, 0, 0, 1 }, { 0, 1, 0, 1 } }, true, { 2, 0, 1 } },
		// the first three points on one line (and the closing corner too): a later corner
		{ { { 1, 0, 0, 1 }, { 2, 0, 0, 1 }, { 3, 0, 0, 1 }, { 3, 1, 0, 1 }, { 0, 0, 0, 1 } }, true, { 1, 2, 3 } },
		// a repeated point makes zero-length edges, which are skipped
		{ { { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 1, 0, 0, 1 }, { 0, 1, 0, 1 } }, true, { 1, 2, 3 } },
		// an edge of 5e-7 is too short to give a direction
		{ { { 0, 0, 0, 1 }, { 5e-7f, 0, 0, 1 }, { 1, 0, 0, 1 }, { 0, 1, 0, 1 } }, true, { 1, 2, 3 } },
		// only collinear points
		{ { { 0, 0, 0, 1 }, { 1, 1, 1, 1 }, { 2, 2, 2, 1 } }, false, {} },
		{ { { 0, 0, 0, 1 }, { 1, 0, 0, 1 }, { 2, 0, 0, 1 }, { 5, 0, 0, 1 } }, false, {} },
		// all points the same
		{ { { 1, 2, 3, 1 }, { 1, 2, 3, 1 }, { 1, 2, 3, 1 } }, false, {} },
	};

	for (size_t i = 0; i < std::size(cases); ++i)
	{
		const Case& c = cases[i];
		Winding3 w;
		w.points = c.points;
		uint32_t indices[3] = { 99, 99, 99 };
		ASSERT_EQ(w.getAngleIndices(indices), c.found) << "case " << i;
		if (c.found)
		{
			EXPECT_EQ(indices[0], c.indices[0]) << "case " << i;
			EXPECT_EQ(indices[1], c.indices[1]) << "case " << i;
			EXPECT_EQ(indices[2], c.indices[2]) << "case " << i;
		}
	}
}

TEST(MathWinding3, PlaneOfPolygon)
{
	// The triangle on x + y + z = 1; from its corner (2, 0, 1) the normal is
	// normalise((p2 − p0) × (p1 − p0)) = −(1, 1, 1)/√3 and the distance −1/√3.
	const Winding3 triangle = makeWinding({ { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, 0, 1, 1 } });
	Plane plane;
	ASSERT_TRUE(triangle.getPlane(plane));
	EXPECT_NEAR(plane.normal.x, -0.577350269f, 1e-6f);
	EXPECT_NEAR(plane.normal.y, -0.577350269f, 1e-6f);
	EXPECT_NEAR(plane.normal.z, -0.577350269f, 1e-6f);
	EXPECT_EQ(plane.normal.w, 0.0f);
	EXPECT_NEAR(plane.distance.get(), -0.577350269f, 1e-6f);
	for (const Vector4& p : triangle.points)
		EXPECT_NEAR(plane.signedDistance(p), 0.0f, 1e-6f);

	// The square in z = 0, counter-clockwise seen from +z, has its normal along −z.
	Winding3 square;
	square.points.assign(std::begin(c_square), std::end(c_square));
	ASSERT_TRUE(square.getPlane(plane));
	EXPECT_EQ(plane.normal, Vector4(0.0f, 0.0f, -1.0f, 0.0f));
	EXPECT_EQ(plane.distance.get(), 0.0f);

	const Winding3 line = makeWinding({ { 0, 0, 0, 1 }, { 1, 0, 0, 1 }, { 2, 0, 0, 1 } });
	EXPECT_FALSE(line.getPlane(plane));
}

TEST(MathWinding3, SplitTable)
{
	struct Case
	{
		const char* name;
		std::vector<Vector4> points;
		Plane plane;
		std::vector<Vector4> front;
		std::vector<Vector4> back;
	};
	const std::vector<Vector4> square(std::begin(c_square), std::end(c_square));
	const float r = 0.707106781f;
	const float s5 = 0.447213595f;
	const Case cases[] =
	{
		{ "square across x = 1", square, Plane(Vector4(1, 0, 0, 0), 1.0f),
		  { { 1, 0, 0, 1 }, { 2, 0, 0, 1 }, { 2, 2, 0, 1 }, { 1, 2, 0, 1 } },
		  { { 0, 0, 0, 1 }, { 1, 0, 0, 1 }, { 1, 2, 0, 1 }, { 0, 2, 0, 1 } } },
		// The plane through two opposite corners: both go to both halves and no point is added.
		{ "square along its diagonal", square, Plane(Vector4(r, -r, 0, 0), 0.0f),
		  { { 0, 0, 0, 1 }, { 2, 0, 0, 1 }, { 2, 2, 0, 1 } },
		  { { 0, 0, 0, 1 }, { 2, 2, 0, 1 }, { 0, 2, 0, 1 } } },
		{ "square wholly in front", square, Plane(Vector4(0, 0, 1, 0), -1.0f), square, {} },
		{ "square wholly behind", square, Plane(Vector4(0, 1, 0, 0), 3.0f), {}, square },
		// In the plane: every point goes to both.
		{ "square in the plane", square, Plane(Vector4(0, 0, 1, 0), 0.0f), square, square },
		// x + 2y = 2 cuts the triangle (0,0) (4,0) (0,2) at (0,1) and (2,0).
		{ "oblique triangle", { { 0, 0, 0, 1 }, { 4, 0, 0, 1 }, { 0, 2, 0, 1 } }, Plane(Vector4(s5, 2 * s5, 0, 0), 2 * s5),
		  { { 0, 1, 0, 1 }, { 2, 0, 0, 1 }, { 4, 0, 0, 1 }, { 0, 2, 0, 1 } },
		  { { 0, 1, 0, 1 }, { 0, 0, 0, 1 }, { 2, 0, 0, 1 } } },
		// A point within the tolerance of the plane counts as on it.
		{ "near the plane", { { 0, 0, 5e-7f, 1 }, { 1, 0, -1, 1 }, { 0, 1, 1, 1 } }, Plane(Vector4(0, 0, 1, 0), 0.0f),
		  { { 0, 0, 5e-7f, 1 }, { 0.5f, 0.5f, 0, 1 }, { 0, 1, 1, 1 } },
		  { { 0, 0, 5e-7f, 1 }, { 1, 0, -1, 1 }, { 0.5f, 0.5f, 0, 1 } } },
		{ "empty", {}, Plane(Vector4(1, 0, 0, 0), 0.0f), {}, {} },
	};

	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Winding3 w;
		w.points = c.points;
		Winding3 front, back;
		w.split(c.plane, front, back);
		expectPoints(front.points, c.front);
		expectPoints(back.points, c.back);
		// w stays exactly 1 on added points.
		for (const Vector4& p : front.points)
			EXPECT_EQ(p.w, 1.0f);
	}
}

TEST(MathWinding3, SplitAppendsToWhatTheHalvesHold)
{
	Winding3 square;
	square.points.assign(std::begin(c_square), std::end(c_square));

	Winding3 front, back;
	front.points.push_back(Vector4(9.0f, 9.0f, 9.0f, 1.0f));
	square.split(Plane(Vector4(1, 0, 0, 0), 1.0f), front, back);
	ASSERT_EQ(front.points.size(), 5u);
	EXPECT_EQ(front.points[0], Vector4(9.0f, 9.0f, 9.0f, 1.0f));
	EXPECT_EQ(front.points[1], Vector4(1.0f, 0.0f, 0.0f, 1.0f));
	EXPECT_EQ(back.points.size(), 4u);
	EXPECT_GE(back.points.capacity(), 64u);
}
