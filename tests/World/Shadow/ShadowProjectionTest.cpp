#include <cmath>
#include <gtest/gtest.h>
#include "World/Shadow/ShadowProjection.h"
#include "World/WorldRenderSettings.h"

namespace korvane::world::test
{
namespace
{

const float s = 1.0f / std::sqrt(2.0f);
const float t = 1.0f / std::sqrt(3.0f);
const float u = 1.0f / std::sqrt(6.0f);
const float Pi = 3.14159265f;

void expectNear(const Vector4& expected, const Vector4& actual, float tolerance = 1e-4f)
{
	EXPECT_NEAR(expected.x, actual.x, tolerance);
	EXPECT_NEAR(expected.y, actual.y, tolerance);
	EXPECT_NEAR(expected.z, actual.z, tolerance);
	EXPECT_NEAR(expected.w, actual.w, tolerance);
}

void expectNear(const Matrix44& expected, const Matrix44& actual, float tolerance = 1e-4f)
{
	for (int row = 0; row < 4; ++row)
	{
		SCOPED_TRACE(row);
		expectNear(expected.getRow(row), actual.getRow(row), tolerance);
	}
}

void expectSamePlanes(const Frustum& expected, const Frustum& actual)
{
	ASSERT_EQ(expected.planeCount, actual.planeCount);
	for (int32_t i = 0; i < expected.planeCount; ++i)
	{
		EXPECT_EQ(expected.planes[i].normal, actual.planes[i].normal);
		EXPECT_EQ(expected.planes[i].distance.get(), actual.planes[i].distance.get());
	}
}

Matrix44 ortho(float width, float height, float zn, float zf)
{
	return Matrix44(
		2.0f / width, 0.0f, 0.0f, 0.0f,
		0.0f, 2.0f / height, 0.0f, 0.0f,
		0.0f, 0.0f, 1.0f / (zf - zn), 0.0f,
		0.0f, 0.0f, -zn / (zf - zn), 1.0f
	);
}

Matrix44 translation(float x, float y, float z)
{
	return Matrix44(
		1.0f, 0.0f, 0.0f, 0.0f,
		0.0f, 1.0f, 0.0f, 0.0f,
		0.0f, 0.0f, 1.0f, 0.0f,
		x, y, z, 1.0f
	);
}

// Camera turned by 60 degrees about its x axis.
Matrix44 pitched()
{
	const float c = 0.5f, sn = std::sqrt(3.0f) / 2.0f;
	return Matrix44(
		1.0f, 0.0f, 0.0f, 0.0f,
		0.0f, c, sn, 0.0f,
		0.0f, -sn, c, 0.0f,
		0.0f, 0.0f, 0.0f, 1.0f
	);
}

Frustum perspective(float nearZ, float farZ)
{
	Frustum frustum;
	frustum.buildPerspective(Pi / 2.0f, 1.0f, nearZ, farZ);
	return frustum;
}

Frustum orthoFrustum(float width, float height, float nearZ, float farZ)
{
	Frustum frustum;
	frustum.buildOrtho(width, height, nearZ, farZ);
	return frustum;
}

WorldRenderSettings settings(float viewFarZ, float shadowFarZ)
{
	WorldRenderSettings settings;
	settings.m_viewFarZ = viewFarZ;
	settings.m_shadowFarZ = shadowFarZ;
	return settings;
}

const Vector4 Down(0.0f, -1.0f, 0.0f, 0.0f);

struct UniformCase
{
	const char* name;
	Matrix44 viewInverse;
	Vector4 lightDirection;
	Matrix44 lightView;
	Matrix44 lightProjection;
};

}

// Camera at the eye of V looking along +z through a 90 degree frustum (near 1, cut at 20): the
// light-space extents are worked out from the cut frustum's corners, ±1 at depth 1 and ±20 at depth 20.
TEST(ShadowProjectionTest, UniformCoversTheViewFrustumUpToTheShadowFarDistance)
{
	const UniformCase cases[] =
	{
		// Light straight down: X = (−1, 0, 0), Y = (0, 0, −1), Z = (0, 1, 0); extents x ±20,
		// y −20 to −1, z ±20; centre (0, 0, 10.5) in the world, origin 100 below it.
		{
			"down", Matrix44::identity(), Down,
			Matrix44(-1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 10.5f, 100, 1),
			ortho(40, 19, 0, 120)
		},
		// The same with the eye moved 5 along x: the centre follows it.
		{
			"moved eye", translation(5, 0, 0), Down,
			Matrix44(-1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 5, 10.5f, 100, 1),
			ortho(40, 19, 0, 120)
		},
		// Light along the camera's forward axis: the basis takes the world x axis, giving
		// X = (0, −1, 0), Y = (−1, 0, 0), Z = (0, 0, 1); extents ±20, ±20, 1 to 20.
		{
			"light along the forward axis", Matrix44::identity(), Vector4(0, 0, -1, 0),
			Matrix44(0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 89.5f, 1),
			ortho(40, 40, 0, 109.5f)
		}
	};

	for (const UniformCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		const Frustum view = perspective(1, 100);
		Matrix44 lightView, lightProjection;
		Frustum cull = view;
		ASSERT_TRUE(calculateUniformProjection(settings(100, 20), c.viewInverse, c.lightDirection, view, Aabb(), lightView, lightProjection, cull));
		expectNear(c.lightView, lightView);
		expectNear(c.lightProjection, lightProjection, 1e-6f);

		Frustum expectedCull = view;
		expectedCull.buildOrtho(2.0f / c.lightProjection(0, 0), 2.0f / c.lightProjection(1, 1), 0, 1.0f / c.lightProjection(2, 2));
		EXPECT_EQ(6, cull.planeCount);
		for (int i = 0; i < 6; ++i)
		{
			expectNear(expectedCull.planes[i].normal, cull.planes[i].normal);
			EXPECT_NEAR(expectedCull.planes[i].distance.get(), cull.planes[i].distance.get(), 1e-3f);
		}

		// Every corner of the covered volume lands inside the shadow map's clip volume.
		Frustum covered = view;
		covered.setFarZ(20);
		const Matrix44 viewToLight = c.viewInverse * lightView * lightProjection;
		for (const Vector4& corner : covered.corners)
		{
			const Vector4 clip = corner * viewToLight;
			EXPECT_LE(std::fabs(clip.x), 1.0001f);
			EXPECT_LE(std::fabs(clip.y), 1.0001f);
			EXPECT_GE(clip.z, -1e-4f);
			EXPECT_LE(clip.z, 1.0001f);
		}
	}
}

TEST(ShadowProjectionTest, BoxProjectionIsCentredOnTheBox)
{
	// Light straight down with the box diagonal (1, 1, 1) as reference: X = (−s, 0, s),
	// Y = (−s, 0, −s), Z = (0, 1, 0). Both boxes are 2 wide, so width and height are 2·√2.
	struct Case
	{
		const char* name;
		Aabb box;
		Vector4 lastRow;
	};
	const Case cases[] =
	{
		{ "around the origin", Aabb(Vector4(-1, -1, -1, 1), Vector4(1, 1, 1, 1)), Vector4(0, 0, 0, 1) },
		{ "moved", Aabb(Vector4(1, 2, 3, 1), Vector4(3, 4, 5, 1)), Vector4(-2 * s, 6 * s, -3, 1) }
	};

	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const Frustum view = orthoFrustum(4, 4, 1, 10);
		Matrix44 lightView, lightProjection;
		Frustum cull = view;
		ASSERT_TRUE(calculateBoxProjection(settings(100, 20), Matrix44::identity(), Down, view, c.box, lightView, lightProjection, cull));

		expectNear(Matrix44(Vector4(-s, -s, 0, 0), Vector4(0, 0, 1, 0), Vector4(s, -s, 0, 0), c.lastRow), lightView);
		// Depth −50 maps to 0 and +50 to 1: scale 1/100, offset 0.5.
		expectNear(Matrix44(s, 0, 0, 0, 0, s, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0.5f, 1), lightProjection, 1e-6f);

		const Vector4 centre = ((c.box.mn + c.box.mx) * SimdScalar(0.5f)).asPoint();
		expectNear(Vector4(0, 0, 0, 1), centre * lightView);
		EXPECT_NEAR(0.0f, (Vector4(0, 0, -50, 1) * lightProjection).z, 1e-6f);
		EXPECT_NEAR(1.0f, (Vector4(0, 0, 50, 1) * lightProjection).z, 1e-6f);
	}
}

TEST(ShadowProjectionTest, BoxProjectionAddsTheCameraPlanesThatFaceTheLight)
{
	// Camera pitched by 60 degrees; in the world its planes' normals are n·V. A plane is added
	// when its light-space normal (n·V·X, n·V·Y, n·V·Z) has a non-negative dot with Z = (0, 1, 0),
	// that is when n·V·Y = −s·(x + z) of the world normal is not negative: right, top and far.
	// Nothing is translated, so the distances carry over unchanged.
	const float c = 0.5f, sn = std::sqrt(3.0f) / 2.0f;
	const Frustum view = orthoFrustum(4, 4, 1, 10);
	Matrix44 lightView, lightProjection;
	Frustum cull = view;
	ASSERT_TRUE(calculateBoxProjection(settings(100, 20), pitched(), Down, view, Aabb(Vector4(-1, -1, -1, 1), Vector4(1, 1, 1, 1)), lightView, lightProjection, cull));

	ASSERT_EQ(9, cull.planeCount);
	const Frustum box = orthoFrustum(2 / s, 2 / s, -50, 50);
	for (int i = 0; i < 6; ++i)
	{
		expectNear(box.planes[i].normal, cull.planes[i].normal);
		EXPECT_NEAR(box.planes[i].distance.get(), cull.planes[i].distance.get(), 1e-4f);
	}

	const Plane expected[] =
	{
		Plane(Vector4(s, s, 0, 0), -2.0f),
		Plane(Vector4(-s * sn, s * sn, -c, 0), -2.0f),
		Plane(Vector4(-s * c, s * c, sn, 0), -10.0f)
	};
	for (int i = 0; i < 3; ++i)
	{
		SCOPED_TRACE(i);
		expectNear(expected[i].normal, cull.planes[6 + i].normal);
		EXPECT_NEAR(expected[i].distance.get(), cull.planes[6 + i].distance.get(), 1e-4f);
	}
}

TEST(ShadowProjectionTest, AddedPlanesHoldTheMovedCameraPlanesPoints)
{
	// With a moved camera and a moved box the distances change; each added plane must still
	// pass through the camera frustum's corners that lay on its plane, carried into light space.
	const Frustum view = orthoFrustum(4, 4, 1, 10);
	const Matrix44 viewInverse = pitched() * translation(3, -2, 7);
	Matrix44 lightView, lightProjection;
	Frustum cull = view;
	ASSERT_TRUE(calculateBoxProjection(settings(100, 20), viewInverse, Vector4(0.3f, -1, 0.2f, 0), view, Aabb(Vector4(1, 2, 3, 1), Vector4(4, 4, 6, 1)), lightView, lightProjection, cull));

	ASSERT_GT(cull.planeCount, 6);
	ASSERT_LE(cull.planeCount, 12);
	const Matrix44 viewToLight = viewInverse * lightView;
	int32_t added = 6;
	for (int32_t i = 0; i < 6; ++i)
	{
		int onPlane = 0;
		bool matched = false;
		for (const Vector4& corner : view.corners)
		{
			if (std::fabs(view.planes[i].signedDistance(corner)) > 1e-4f)
				continue;
			++onPlane;
			for (int32_t j = 6; j < cull.planeCount; ++j)
			{
				const Vector4 moved = corner * viewToLight;
				if (std::fabs(cull.planes[j].signedDistance(moved)) < 1e-3f && std::fabs(dot3(cull.planes[j].normal, (view.planes[i].normal * viewToLight))) > 0.999f)
					matched = true;
			}
		}
		EXPECT_EQ(4, onPlane);
		if (matched)
			++added;
	}
	EXPECT_EQ(cull.planeCount, added);
}

TEST(ShadowProjectionTest, LightAlongTheBoxDiagonalTakesAWorldAxis)
{
	// Z = (t, t, t) equals the diagonal; the x axis stands in: X = (0, −s, s),
	// Y = X × Z = (−2u, u, u). Extents: X over the corners ±2s, Y ±4u.
	const Frustum view = orthoFrustum(4, 4, 1, 10);
	Matrix44 lightView, lightProjection;
	Frustum cull = view;
	ASSERT_TRUE(calculateBoxProjection(settings(100, 20), Matrix44::identity(), Vector4(-1, -1, -1, 0), view, Aabb(Vector4(-1, -1, -1, 1), Vector4(1, 1, 1, 1)), lightView, lightProjection, cull));

	expectNear(Matrix44(0, -2 * u, t, 0, -s, u, t, 0, s, u, t, 0, 0, 0, 0, 1), lightView);
	expectNear(ortho(4 * s, 8 * u, -50, 50), lightProjection, 1e-5f);
	for (int32_t i = 0; i < cull.planeCount; ++i)
		EXPECT_TRUE(std::isfinite(cull.planes[i].distance.get()));
}

TEST(ShadowProjectionTest, DegenerateInputsGiveNoProjection)
{
	const Aabb unitBox(Vector4(-1, -1, -1, 1), Vector4(1, 1, 1, 1));
	struct Case
	{
		const char* name;
		ShadowProjectionFunction function;
		float viewFarZ;
		Vector4 lightDirection;
		Aabb box;
	};
	const Case cases[] =
	{
		{ "empty box", &calculateBoxProjection, 100, Down, Aabb() },
		{ "point box", &calculateBoxProjection, 100, Down, Aabb(Vector4(1, 1, 1, 1), Vector4(1, 1, 1, 1)) },
		{ "box without a light direction", &calculateBoxProjection, 100, Vector4::zero(), unitBox },
		{ "box with no depth range", &calculateBoxProjection, 0, Down, unitBox },
		{ "uniform without a light direction", &calculateUniformProjection, 100, Vector4::zero(), unitBox },
		{ "uniform with a NaN light direction", &calculateUniformProjection, 100, Vector4(NAN, -1, 0, 0), unitBox }
	};

	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const Frustum view = perspective(1, 100);
		Frustum cull = view;
		Matrix44 lightView(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
		Matrix44 lightProjection = lightView;
		EXPECT_FALSE(c.function(settings(c.viewFarZ, 20), Matrix44::identity(), c.lightDirection, view, c.box, lightView, lightProjection, cull));
		EXPECT_EQ(Matrix44::identity(), lightView);
		EXPECT_EQ(Matrix44::identity(), lightProjection);
		expectSamePlanes(view, cull);
	}
}

TEST(ShadowProjectionTest, PlanesWithoutANormalAndAFullCullFrustumAddNothing)
{
	// Every plane of this view faces the light (light straight down, camera pitched so that
	// only right, top and far would qualify); a seventh plane without a normal is skipped.
	Frustum view = orthoFrustum(4, 4, 1, 10);
	view.planeCount = 7;
	view.planes[6] = Plane(Vector4::zero(), 5.0f);
	const Aabb box(Vector4(-1, -1, -1, 1), Vector4(1, 1, 1, 1));

	Matrix44 lightView, lightProjection;
	Frustum cull = view;
	cull.planeCount = 6;
	ASSERT_TRUE(calculateBoxProjection(settings(100, 20), pitched(), Down, view, box, lightView, lightProjection, cull));
	EXPECT_EQ(9, cull.planeCount);

	// A cull frustum that already holds twelve planes stays at twelve.
	Frustum full = view;
	full.planeCount = Frustum::MaxPlanes;
	ASSERT_TRUE(calculateBoxProjection(settings(100, 20), pitched(), Down, view, box, lightView, lightProjection, full));
	EXPECT_EQ(Frustum::MaxPlanes, full.planeCount);
}

TEST(ShadowProjectionTest, LiSPAndTrapezoidLeaveTheCameraAsItIs)
{
	const Matrix44 viewInverse = pitched() * translation(1, 2, 3);
	for (ShadowProjectionFunction function : { &calculateLiSPProjection, &calculateTrapezoidProjection })
	{
		const Frustum view = perspective(1, 100);
		Frustum cull = view;
		Matrix44 lightView(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
		Matrix44 lightProjection = lightView;
		EXPECT_TRUE(function(settings(100, 20), viewInverse, Down, view, Aabb(), lightView, lightProjection, cull));
		EXPECT_EQ(viewInverse, viewInverse * lightView * lightProjection);
		expectSamePlanes(view, cull);
	}
}

TEST(ShadowProjectionTest, ProjectionKindsChooseTheirFunction)
{
	EXPECT_EQ(&calculateBoxProjection, getShadowProjection(WorldRenderSettings::SpBox));
	EXPECT_EQ(&calculateLiSPProjection, getShadowProjection(WorldRenderSettings::SpLiSP));
	EXPECT_EQ(&calculateTrapezoidProjection, getShadowProjection(WorldRenderSettings::SpTrapezoid));
	EXPECT_EQ(&calculateUniformProjection, getShadowProjection(WorldRenderSettings::SpUniform));
}

TEST(ShadowProjectionTest, PoissonTapsLieInTheUnitDisc)
{
	for (const Vector4& taps : ShadowMapPoissonTaps)
	{
		EXPECT_LT(taps.x * taps.x + taps.y * taps.y, 1.0f);
		EXPECT_LT(taps.z * taps.z + taps.w * taps.w, 1.0f);
	}
}

}
