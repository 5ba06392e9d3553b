/*
 * Checks a view frustum whose planes, eight corners and centre are rebuilt together from
 * perspective or orthographic parameters. The perspective cases compare against an outside
 * reference within a tolerance, while the orthographic box uses numbers that floats hold exactly
 * and so demands equality. Planes face inwards, and a point on a plane satisfies normal · point =
 * distance, so a positive signed distance means the inner side. Several tests edit a plane or the
 * far depth after a build, which works only in that order because a build rewrites both.
 */
#include <cmath>
#include <gtest/gtest.h>
#include "Core/Math/Frustum.h"

using namespace korvane;

namespace
{

// The tolerance is absolute up to a magnitude of 1 and relative above it, since float spacing
// grows with the value. With 2e-6, an expected 0 may be off by 2e-6 and an expected 200 by 4e-4.
void expectVector(const Vector4& actual, const Vector4& expected, float tolerance)
{
	for (int i = 0; i < 4; ++i)
		EXPECT_NEAR(actual[i], expected[i], tolerance * std::fmax(1.0f, std::fabs(expected[i]))) << "lane " << i;
}

constexpr float c_halfPi = 1.57079633f;

}

TEST(MathFrustum, ConstructionHasSixPlanes)
{
	const Frustum f;
	EXPECT_EQ(f.planeCount, 6);
}

TEST(MathFrustum, PerspectiveMatchesReference)
{
	// Expected values worked out geometrically in Python: the horizontal half angle is
	// atan(aspect · tan(fov / 2)), and the corners lie at (±z·aspect·tan(fov/2), ±z·tan(fov/2), z).
	struct Case
	{
		// The full vertical angle is given in radians, so half of it enters the tangent: 0.5 ·
		// tan(0.5) = 0.27315 is the near corner height of the first case, and times the aspect
		// 1.7778 it gives the half width 0.4856.
		float fov, aspect, nearZ, farZ;
		// With h the half angle across the matching direction, these are (cos h, 0, sin h) and (0,
		// cos h, sin h); the first case has a bottom normal of cos 0.5 = 0.8776 and sin 0.5 =
		// 0.4794.
		Vector4 leftNormal, bottomNormal;
		// Corners 0 to 3 lie on the near plane and 4 to 7 on the far plane, both in the order
		// upper left, upper right, lower right, lower left.
		Vector4 corners[8];
		// Halfway between the two depths, as in (0.5 + 200) / 2 = 100.25.
		float centerZ;
	};
	const Case cases[] =
	{
		{ 1.0f, 1.77777778f, 0.5f, 200.0f, { 0.717359739f, 0.0f, 0.696702953f, 0.0f }, { 0.0f, 0.877582562f, 0.479425539f, 0.0f },
		  { { -0.485602213f, 0.273151245f, 0.5f, 1.0f }, { 0.485602213f, 0.273151245f, 0.5f, 1.0f },
		    { 0.485602213f, -0.273151245f, 0.5f, 1.0f }, { -0.485602213f, -0.273151245f, 0.5f, 1.0f },
		    { -194.240885f, 109.260498f, 200.0f, 1.0f }, { 194.240885f, 109.260498f, 200.0f, 1.0f },
		    { 194.240885f, -109.260498f, 200.0f, 1.0f }, { -194.240885f, -109.260498f, 200.0f, 1.0f } },
		  100.25f },
		{ c_halfPi, 1.0f, 1.0f, 100.0f, { 0.707106781f, 0.0f, 0.707106781f, 0.0f }, { 0.0f, 0.707106781f, 0.707106781f, 0.0f },
		  { { -1.0f, 1.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f }, { 1.0f, -1.0f, 1.0f, 1.0f }, { -1.0f, -1.0f, 1.0f, 1.0f },
		    { -100.0f, 100.0f, 100.0f, 1.0f }, { 100.0f, 100.0f, 100.0f, 1.0f }, { 100.0f, -100.0f, 100.0f, 1.0f }, { -100.0f, -100.0f, 100.0f, 1.0f } },
		  50.5f },
		{ 0.8f, 0.5f, 2.0f, 30.0f, { 0.978377795f, 0.0f, 0.206825749f, 0.0f }, { 0.0f, 0.921060994f, 0.389418342f, 0.0f },
		  { { -0.422793219f, 0.845586437f, 2.0f, 1.0f }, { 0.422793219f, 0.845586437f, 2.0f, 1.0f },
		    { 0.422793219f, -0.845586437f, 2.0f, 1.0f }, { -0.422793219f, -0.845586437f, 2.0f, 1.0f },
		    { -6.34189828f, 12.6837966f, 30.0f, 1.0f }, { 6.34189828f, 12.6837966f, 30.0f, 1.0f },
		    { 6.34189828f, -12.6837966f, 30.0f, 1.0f }, { -6.34189828f, -12.6837966f, 30.0f, 1.0f } },
		  16.0f },
	};

	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.fov);
		Frustum f;
		f.buildPerspective(c.fov, c.aspect, c.nearZ, c.farZ);

		// The frustum is symmetric about the z axis, so the opposite side differs only in the sign
		// of its x or y, and the table need not store it.
		const Vector4 rightNormal(-c.leftNormal.x, 0.0f, c.leftNormal.z, 0.0f);
		const Vector4 topNormal(0.0f, -c.bottomNormal.y, c.bottomNormal.z, 0.0f);
		expectVector(f.planes[Frustum::PlaneLeft].normal, c.leftNormal, 1e-6f);
		expectVector(f.planes[Frustum::PlaneRight].normal, rightNormal, 1e-6f);
		expectVector(f.planes[Frustum::PlaneBottom].normal, c.bottomNormal, 1e-6f);
		expectVector(f.planes[Frustum::PlaneTop].normal, topNormal, 1e-6f);
		// The first four planes are the sides. They meet at the origin, so their distance is 0
		// whatever the near and far depths are.
		for (int i = 0; i < 4; ++i)
			EXPECT_EQ(f.planes[i].distance.get(), 0.0f);
		EXPECT_EQ(f.planes[Frustum::PlaneNear].normal, Vector4(0.0f, 0.0f, 1.0f, 0.0f));
		EXPECT_EQ(f.planes[Frustum::PlaneFar].normal, Vector4(0.0f, 0.0f, -1.0f, 0.0f));
		EXPECT_FLOAT_EQ(f.getNearZ(), c.nearZ);
		EXPECT_FLOAT_EQ(f.getFarZ(), c.farZ);
		// The far normal points towards −z, so normal · point is −farZ on that plane, while
		// getFarZ returns the positive depth.
		EXPECT_FLOAT_EQ(f.planes[Frustum::PlaneFar].distance.get(), -c.farZ);

		for (int i = 0; i < 8; ++i)
		{
			SCOPED_TRACE(i);
			expectVector(f.corners[i], c.corners[i], 2e-6f);
		}
		expectVector(f.center, Vector4(0.0f, 0.0f, c.centerZ, 1.0f), 2e-6f);
	}
}

TEST(MathFrustum, OrthoPlanesAndCorners)
{
	Frustum f;
	// Width and height are full extents centred on the axis: 20 by 10 puts the sides at x = ±10
	// and y = ±5.
	f.buildOrtho(20.0f, 10.0f, 1.0f, 50.0f);

	EXPECT_EQ(f.planes[Frustum::PlaneLeft].normal, Vector4(1.0f, 0.0f, 0.0f, 0.0f));
	EXPECT_EQ(f.planes[Frustum::PlaneLeft].distance.get(), -10.0f);
	EXPECT_EQ(f.planes[Frustum::PlaneTop].normal, Vector4(0.0f, -1.0f, 0.0f, 0.0f));
	EXPECT_EQ(f.planes[Frustum::PlaneTop].distance.get(), -5.0f);
	EXPECT_EQ(f.getNearZ(), 1.0f);
	EXPECT_EQ(f.getFarZ(), 50.0f);

	const Vector4 expected[8] =
	{
		{ -10.0f, 5.0f, 1.0f, 1.0f }, { 10.0f, 5.0f, 1.0f, 1.0f }, { 10.0f, -5.0f, 1.0f, 1.0f }, { -10.0f, -5.0f, 1.0f, 1.0f },
		{ -10.0f, 5.0f, 50.0f, 1.0f }, { 10.0f, 5.0f, 50.0f, 1.0f }, { 10.0f, -5.0f, 50.0f, 1.0f }, { -10.0f, -5.0f, 50.0f, 1.0f },
	};
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(f.corners[i], expected[i]) << "corner " << i;
	EXPECT_EQ(f.center, Vector4(0.0f, 0.0f, 25.5f, 1.0f));

	// Every corner lies on its three planes and inside the others.
	for (int i = 0; i < 8; ++i)
	{
		// A corner belongs to one plane from each opposite pair. Corner 0 at (−10, 5, 1) has
		// distance 0 to left, top and near, and 20, 10 and 49 to right, bottom and far.
		int onPlane = 0;
		for (int p = 0; p < 6; ++p)
		{
			const float d = f.planes[p].signedDistance(f.corners[i]);
			EXPECT_GE(d, 0.0f);
			// Comparing with exactly 0 is possible because the box has small whole-number sides
			// and axis-aligned normals, which leave no rounding.
			onPlane += (d == 0.0f);
		}
		EXPECT_EQ(onPlane, 3);
	}
}

TEST(MathFrustum, BuildingKeepsThePlaneCount)
{
	Frustum f;
	// The count belongs to the caller: a build refills the planes but must not reset a count
	// chosen earlier.
	f.planeCount = 4;
	f.buildPerspective(1.0f, 1.0f, 1.0f, 10.0f);
	EXPECT_EQ(f.planeCount, 4);
	f.buildOrtho(1.0f, 1.0f, 1.0f, 10.0f);
	EXPECT_EQ(f.planeCount, 4);
}

TEST(MathFrustum, SetFarZMovesFarCorners)
{
	Frustum f;
	f.buildPerspective(c_halfPi, 1.0f, 1.0f, 100.0f);
	// Moving the far plane must also refresh the far corners and the centre. At 90° a corner's x
	// and y match its depth, so corner 6 becomes (10, −10, 10), and the centre depth becomes (1 +
	// 10) / 2 = 5.5.
	f.setFarZ(10.0f);
	EXPECT_FLOAT_EQ(f.getFarZ(), 10.0f);
	EXPECT_FLOAT_EQ(f.planes[Frustum::PlaneFar].distance.get(), -10.0f);
	expectVector(f.corners[0], Vector4(-1.0f, 1.0f, 1.0f, 1.0f), 2e-6f);
	expectVector(f.corners[6], Vector4(10.0f, -10.0f, 10.0f, 1.0f), 2e-6f);
	expectVector(f.center, Vector4(0.0f, 0.0f, 5.5f, 1.0f), 2e-6f);
}

TEST(MathFrustum, CornersOfParallelPlanesKeepTheirLastValue)
{
	Frustum f;
	f.buildOrtho(2.0f, 2.0f, 1.0f, 5.0f);
	const Vector4 before = f.corners[0];

	// Left and right planes made parallel to the near plane: those corners cannot be solved.
	f.planes[Frustum::PlaneLeft] = Plane(Vector4(0.0f, 0.0f, 1.0f, 0.0f), 2.0f);
	// Corner 0 is where the left, top and near planes meet. With left parallel to near there is no
	// single meeting point, so the stored corner has to survive the update.
	f.setFarZ(7.0f);
	EXPECT_EQ(f.corners[0], before);
	EXPECT_FALSE(std::isnan(f.center.x));
}

TEST(MathFrustum, SphereInsideTable)
{
	// A 90° square frustum from 1 to 100; plane normals (±√½, 0, √½) and (0, ±√½, √½).
	Frustum f;
	f.buildPerspective(c_halfPi, 1.0f, 1.0f, 100.0f);

	struct Case { Vector4 center; float radius; bool inside; };
	const Case cases[] =
	{
		{ { 0.0f, 0.0f, 50.0f, 1.0f }, 1.0f, true },
		{ { 0.0f, 0.0f, -1.0f, 1.0f }, 1.0f, false },	// behind the near plane (near − 2)
		{ { 0.0f, 0.0f, 0.5f, 1.0f }, 1.0f, true },	// straddles the near plane
		{ { 0.0f, 0.0f, 101.5f, 1.0f }, 1.0f, false },	// beyond the far plane
		{ { 0.0f, 0.0f, 100.5f, 1.0f }, 1.0f, true },	// straddles the far plane
		{ { 60.0f, 0.0f, 50.0f, 1.0f }, 1.0f, false },	// 7.07 outside the right plane
		{ { 60.0f, 0.0f, 50.0f, 1.0f }, 8.0f, true },
		{ { 0.0f, -52.0f, 50.0f, 1.0f }, 1.0f, false },	// 1.41 below the bottom plane
		{ { 0.0f, -52.0f, 50.0f, 1.0f }, 1.5f, true },
		{ { -50.0f, 50.0f, 50.0f, 1.0f }, 1e-3f, true },	// touches two planes at once
	};
	// A sphere passes while its centre is no further than the radius outside a plane. For x = 60,
	// z = 50 the right plane gives (50 − 60) · 0.7071 = −7.07, which fails for radius 1 and passes
	// for radius 8.
	for (const Case& c : cases)
		EXPECT_EQ(f.inside(c.center, c.radius), c.inside) << c.center.x << ", " << c.center.y << ", " << c.center.z << " r " << c.radius;

	// Only the first planeCount planes are tested; none means everything is inside.
	f.planeCount = 4;
	// The full set of planes rejected this same sphere in the table; the first four leave out near
	// and far.
	EXPECT_TRUE(f.inside(Vector4(0.0f, 0.0f, 101.5f, 1.0f), 1.0f));
	f.planeCount = 0;
	EXPECT_TRUE(f.inside(Vector4(1000.0f, -1000.0f, -1000.0f, 1.0f), 0.0f));
}

TEST(MathFrustum, CopyKeepsEverything)
{
	Frustum a;
	a.buildPerspective(1.0f, 1.5f, 0.5f, 20.0f);
	// A seventh plane, beyond the six a build fills, shows whether a copy also carries planes
	// added by the caller.
	a.planes[6] = Plane(Vector4(1.0f, 0.0f, 0.0f, 0.0f), 3.0f);
	a.planeCount = 7;

	Frustum b;
	// Assigning to an existing object exercises copy assignment rather than the copy constructor.
	b = a;
	EXPECT_EQ(b.planeCount, 7);
	for (int i = 0; i < 7; ++i)
	{
		EXPECT_EQ(b.planes[i].normal, a.planes[i].normal);
		EXPECT_EQ(b.planes[i].distance, a.planes[i].distance);
	}
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(b.corners[i], a.corners[i]);
	EXPECT_EQ(b.center, a.center);
	// The point is well within the six built planes; only the added plane rejects it, at a
	// distance of 0 − 3 = −3 against a radius of 0.5.
	EXPECT_FALSE(b.inside(Vector4(0.0f, 0.0f, 2.0f, 1.0f), 0.5f));
}
