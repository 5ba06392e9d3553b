#include <algorithm>
#include <cmath>
#include <limits>
#include "World/Shadow/ShadowProjection.h"
#include "World/WorldRenderSettings.h"
#include "World/WorldViewProjection.h"

namespace korvane::world
{
namespace
{

// Below this a cross product of unit vectors counts as parallel: the basis would be noise.
constexpr float c_parallelLimit = 1e-5f;

// A frame whose determinant is this small has no usable inverse.
constexpr float c_determinantLimit = 1e-6f;

struct LightBasis
{
	Vector4 x;
	Vector4 y;
	Vector4 z;
};

bool finite(const Vector4& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

/*! Z against the light, X across it from the reference axis, Y completing the set. A light
 * along the reference axis would leave X undefined; the world axis least aligned with Z stands
 * in then, which is never parallel to it. False without a light direction.
 */
bool buildBasis(const Vector4& lightDirection, const Vector4& axis, LightBasis& outBasis)
{
	if (!finite(lightDirection) || length4(lightDirection) == 0.0f)
		return false;

	outBasis.z = -normalize4(lightDirection);

	Vector4 across = cross(axis, outBasis.z);
	if (!finite(across) || length3(across) <= c_parallelLimit)
	{
		const float ax = std::fabs(outBasis.z.x), ay = std::fabs(outBasis.z.y), az = std::fabs(outBasis.z.z);
		Vector4 fallback(1.0f, 0.0f, 0.0f, 0.0f);
		if (ay < ax && ay <= az)
			fallback = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
		else if (az < ax && az < ay)
			fallback = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
		across = cross(fallback, outBasis.z);
	}

	outBasis.x = normalize4(across);
	outBasis.y = normalize4(cross(outBasis.x, outBasis.z));
	return true;
}

//! The inverse of the frame with rows X, Y, Z and the origin; the identity for a degenerate frame.
Matrix44 lightView(const LightBasis& basis, const Vector4& origin)
{
	return Matrix44(basis.x, basis.y, basis.z, origin).inverse(c_determinantLimit);
}

//! The orthographic projection of the volume; false for an empty or unbounded one.
bool ortho(float width, float height, float zn, float zf, Matrix44& outProjection)
{
	const float depth = zf - zn;
	if (!(width > 0.0f) || !(height > 0.0f) || !(depth > 0.0f))
		return false;
	if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(depth) || !std::isfinite(zn))
		return false;

	outProjection = orthoProjection(width, height, zn, zf);
	return true;
}

bool noProjection(Matrix44& outLightView, Matrix44& outLightProjection)
{
	outLightView = Matrix44::identity();
	outLightProjection = Matrix44::identity();
	return false;
}

/*! Adds the camera's planes that face along the light, moved into light space. Any point of a
 * plane serves to carry its distance over, as K is rigid; the one nearest the origin exists for
 * every plane with a normal, where a point built by dividing by each normal component would be
 * infinite for the axis-aligned planes every view frustum has. A plane without a normal, or one
 * that comes out undefined, is not added.
 */
void appendCameraPlanes(const Frustum& viewFrustum, const Matrix44& viewToLight, const Vector4& lightZ, Frustum& outShadowFrustum)
{
	const int32_t count = std::clamp<int32_t>(viewFrustum.planeCount, 0, Frustum::MaxPlanes);
	for (int32_t i = 0; i < count; ++i)
	{
		if (outShadowFrustum.planeCount < 0 || outShadowFrustum.planeCount >= Frustum::MaxPlanes)
			return;

		const Plane& plane = viewFrustum.planes[i];
		const float normalLength2 = dot3(plane.normal, plane.normal);
		if (!(normalLength2 > 0.0f))
			continue;

		const Vector4 normal = (plane.normal * viewToLight).asDirection();
		const Vector4 point = (plane.normal.asDirection() * SimdScalar(plane.distance.get() / normalLength2)).asPoint();
		const float distance = dot3(point * viewToLight, normal);

		// Written so that a NaN appends nothing.
		if (!(dot3(normal, lightZ) >= 0.0f) || !finite(normal) || !std::isfinite(distance))
			continue;

		outShadowFrustum.planes[outShadowFrustum.planeCount++] = Plane(normal, distance);
	}
}

}

const Vector4 ShadowMapPoissonTaps[6] =
{
	Vector4(-0.326212f, -0.40581f, 0.519456f, 0.767022f),
	Vector4(-0.840144f, -0.07358f, 0.185461f, -0.893124f),
	Vector4(-0.695914f, 0.457137f, 0.507431f, 0.064425f),
	Vector4(-0.203345f, 0.620716f, 0.89642f, 0.412458f),
	Vector4(0.96234f, -0.194983f, -0.32194f, -0.932615f),
	Vector4(0.473434f, -0.480026f, -0.791559f, -0.59771f)
};

bool calculateBoxProjection(const WorldRenderSettings& settings, const Matrix44& viewInverse, const Vector4& lightDirection, const Frustum& viewFrustum, const Aabb& shadowBox, Matrix44& outLightView, Matrix44& outLightProjection, Frustum& outShadowFrustum)
{
	// A fresh view's box is empty: there is nothing to cover.
	if (shadowBox.empty() || !finite(shadowBox.mn) || !finite(shadowBox.mx))
		return noProjection(outLightView, outLightProjection);

	Vector4 corners[8];
	shadowBox.getCorners(corners);

	LightBasis basis;
	if (!buildBasis(lightDirection, normalize4(corners[6] - corners[0]), basis))
		return noProjection(outLightView, outLightProjection);

	float minX = dot3(basis.x, corners[0]), maxX = minX;
	float minY = dot3(basis.y, corners[0]), maxY = minY;
	for (int i = 1; i < 8; ++i)
	{
		const float x = dot3(basis.x, corners[i]);
		const float y = dot3(basis.y, corners[i]);
		minX = std::min(minX, x);
		maxX = std::max(maxX, x);
		minY = std::min(minY, y);
		maxY = std::max(maxY, y);
	}
	const float width = maxX - minX;
	const float height = maxY - minY;

	const float zn = -0.5f * settings.m_viewFarZ;
	const float zf = 0.5f * settings.m_viewFarZ;
	Matrix44 projection;
	if (!ortho(width, height, zn, zf, projection))
		return noProjection(outLightView, outLightProjection);

	const Vector4 centre = ((shadowBox.mn + shadowBox.mx) * SimdScalar(0.5f)).asPoint();
	outLightView = lightView(basis, centre);
	outLightProjection = projection;

	outShadowFrustum.buildOrtho(width, height, zn, zf);
	appendCameraPlanes(viewFrustum, viewInverse * outLightView, basis.z, outShadowFrustum);
	return true;
}

bool calculateLiSPProjection(const WorldRenderSettings&, const Matrix44&, const Vector4&, const Frustum&, const Aabb&, Matrix44& outLightView, Matrix44& outLightProjection, Frustum&)
{
	outLightView = Matrix44::identity();
	outLightProjection = Matrix44::identity();
	return true;
}

bool calculateTrapezoidProjection(const WorldRenderSettings&, const Matrix44&, const Vector4&, const Frustum&, const Aabb&, Matrix44& outLightView, Matrix44& outLightProjection, Frustum&)
{
	outLightView = Matrix44::identity();
	outLightProjection = Matrix44::identity();
	return true;
}

bool calculateUniformProjection(const WorldRenderSettings& settings, const Matrix44& viewInverse, const Vector4& lightDirection, const Frustum& viewFrustum, const Aabb&, Matrix44& outLightView, Matrix44& outLightProjection, Frustum& outShadowFrustum)
{
	LightBasis basis;
	if (!buildBasis(lightDirection, viewInverse.getRow(2), basis))
		return noProjection(outLightView, outLightProjection);

	Frustum shadowFrustum = viewFrustum;
	shadowFrustum.setFarZ(settings.m_shadowFarZ);

	constexpr float Max = std::numeric_limits<float>::max();
	Vector4 mn(Max, Max, Max, 0.0f);
	Vector4 mx(-Max, -Max, -Max, 0.0f);
	for (const Vector4& corner : shadowFrustum.corners)
	{
		const Vector4 world = corner * viewInverse;
		const Vector4 light(dot3(world, basis.x), dot3(world, basis.y), dot3(world, basis.z), 0.0f);
		mn = min(mn, light);
		mx = max(mx, light);
	}

	const Vector4 centre = ((mn + mx) * SimdScalar(0.5f)).asPoint();
	const Vector4 half = ((mx - mn) * SimdScalar(0.5f)).asDirection();
	const float width = 2.0f * half.x;
	const float height = 2.0f * half.y;
	const float zf = half.z + settings.m_viewFarZ;

	Matrix44 projection;
	if (!ortho(width, height, 0.0f, zf, projection))
		return noProjection(outLightView, outLightProjection);

	// The covered volume's centre lies viewFarZ ahead of the light's origin.
	const Vector4 centreWorld = basis.x * SimdScalar(centre.x) + basis.y * SimdScalar(centre.y) + basis.z * SimdScalar(centre.z) + Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	const Vector4 origin = centreWorld - basis.z * SimdScalar(settings.m_viewFarZ);

	outLightView = lightView(basis, origin);
	outLightProjection = projection;
	outShadowFrustum.buildOrtho(width, height, 0.0f, zf);
	return true;
}

ShadowProjectionFunction getShadowProjection(int32_t shadowsProjection)
{
	switch (shadowsProjection)
	{
	case WorldRenderSettings::SpBox:
		return &calculateBoxProjection;
	case WorldRenderSettings::SpLiSP:
		return &calculateLiSPProjection;
	case WorldRenderSettings::SpTrapezoid:
		return &calculateTrapezoidProjection;
	default:
		return &calculateUniformProjection;
	}
}

}
