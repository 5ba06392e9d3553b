/*
 * Sets the planes of a view volume and derives the corners and the centre from them, so
 * buildCorners has to follow each change of a plane. A point lies on a plane when its dot product
 * with the normal equals the plane's distance. The sphere test reads the planes alone.
 */
#include <algorithm>
#include <cmath>
#include "Core/Math/Frustum.h"

namespace korvane
{
namespace
{

// The point common to three planes; false (out untouched) when they meet in no single point.
bool intersect(const Plane& a, const Plane& b, const Plane& c, Vector4& outPoint)
{
	const Vector4& u = a.normal;
	const Vector4& v = b.normal;
	const Vector4& w = c.normal;

	const Vector4 vw = cross(v, w);
	const float det = dot3(u, vw);
	// The determinant is zero when the normals lie in one plane, for example when two are
	// parallel.
	if (det == 0.0f)
		return false;

	// Each cross product is perpendicular to two of the normals, so the dot product of p with u
	// leaves det * a.distance. Dividing by det therefore puts the point on all three planes.
	const Vector4 p = vw * a.distance + cross(w, u) * b.distance + cross(u, v) * c.distance;
	outPoint = (p / SimdScalar(det)).asPoint();
	return true;
}

}

void Frustum::buildPerspective(float fov, float aspect, float nearZ, float farZ)
{
	// The horizontal half angle follows from the vertical one through the aspect ratio.
	const double a = fov / 2.0;
	const double b = std::sin(a) * aspect;
	// This gives tan h = aspect * tan a, with angles in radians. For a 90 degree fov and aspect 1,
	// b is 0.7071, the root is 1 and h is 45 degrees.
	const double h = std::asin(b / std::sqrt(std::cos(a) * std::cos(a) + b * b));

	const float ch = float(std::cos(h)), sh = float(std::sin(h));
	const float ca = float(std::cos(a)), sa = float(std::sin(a));

	// The four side planes pass through the eye at the origin, hence distance 0.
	planes[PlaneLeft] = Plane(Vector4(ch, 0.0f, sh, 0.0f), 0.0f);
	planes[PlaneRight] = Plane(Vector4(-ch, 0.0f, sh, 0.0f), 0.0f);
	planes[PlaneBottom] = Plane(Vector4(0.0f, ca, sa, 0.0f), 0.0f);
	planes[PlaneTop] = Plane(Vector4(0.0f, -ca, sa, 0.0f), 0.0f);
	planes[PlaneNear] = Plane(Vector4(0.0f, 0.0f, 1.0f, 0.0f), nearZ);
	// The normal faces -z, so the distance is negated: with farZ = 100, a point at z = 90 gives
	// -90 + 100 = 10, which is inside.
	planes[PlaneFar] = Plane(Vector4(0.0f, 0.0f, -1.0f, 0.0f), -farZ);

	buildCorners();
}

void Frustum::buildOrtho(float width, float height, float nearZ, float farZ)
{
	const float w = width / 2.0f;
	const float h = height / 2.0f;

	planes[PlaneLeft] = Plane(Vector4(1.0f, 0.0f, 0.0f, 0.0f), -w);
	planes[PlaneRight] = Plane(Vector4(-1.0f, 0.0f, 0.0f, 0.0f), -w);
	planes[PlaneBottom] = Plane(Vector4(0.0f, 1.0f, 0.0f, 0.0f), -h);
	planes[PlaneTop] = Plane(Vector4(0.0f, -1.0f, 0.0f, 0.0f), -h);
	planes[PlaneNear] = Plane(Vector4(0.0f, 0.0f, 1.0f, 0.0f), nearZ);
	planes[PlaneFar] = Plane(Vector4(0.0f, 0.0f, -1.0f, 0.0f), -farZ);

	buildCorners();
}

void Frustum::setFarZ(float farZ)
{
	planes[PlaneFar].distance = -farZ;
	buildCorners();
}

bool Frustum::inside(const Vector4& sphereCenter, const SimdScalar& radius) const
{
	// planeCount is a public field, so it is limited to the array before the loop.
	const int32_t count = std::clamp<int32_t>(planeCount, 0, MaxPlanes);
	for (int32_t i = 0; i < count; ++i)
	{
		// Touching a plane from outside still counts as inside, and a sphere beyond an edge can
		// pass if no single plane rejects it.
		if (planes[i].signedDistance(sphereCenter) < -radius.get())
			return false;
	}
	return true;
}

void Frustum::buildCorners()
{
	static const int c_cornerPlanes[8][3] =
	{
		{ PlaneLeft, PlaneTop, PlaneNear },
		{ PlaneRight, PlaneTop, PlaneNear },
		{ PlaneRight, PlaneBottom, PlaneNear },
		{ PlaneLeft, PlaneBottom, PlaneNear },
		{ PlaneLeft, PlaneTop, PlaneFar },
		{ PlaneRight, PlaneTop, PlaneFar },
		{ PlaneRight, PlaneBottom, PlaneFar },
		{ PlaneLeft, PlaneBottom, PlaneFar }
	};

	// A corner whose planes do not meet keeps its previous value.
	Vector4 sum = Vector4::zero();
	for (int i = 0; i < 8; ++i)
	{
		const int* p = c_cornerPlanes[i];
		intersect(planes[p[0]], planes[p[1]], planes[p[2]], corners[i]);
		sum += corners[i];
	}
	center = sum / SimdScalar(8.0f);
}

}
