/*
 * Derives a plane from a polygon's corner points and cuts the polygon by a plane. The plane comes
 * from the first corner that really bends, so repeated points and straight runs are passed over.
 * Cutting walks the closed outline once and deals its points to two outputs, using a small
 * tolerance for points on the plane.
 */
#include <cmath>
#include "Core/Math/Winding3.h"

namespace korvane
{
namespace
{

constexpr float c_epsilon = 1e-6f;

// Capacity grows in steps of 64 points, as the other aligned arrays of the engine do.
void append(std::vector<Vector4>& points, const Vector4& point)
{
	if (points.size() == points.capacity())
		points.reserve(((points.size() + 1) / 64) * 64 + 64);
	points.push_back(point);
}

}

bool Winding3::getAngleIndices(uint32_t outIndices[3]) const
{
	const uint32_t count = uint32_t(points.size());
	if (count < 3)
		return false;

	for (uint32_t i = 0; i < count; ++i)
	{
		const uint32_t previous = (i > 0) ? i - 1 : count - 1;
		const uint32_t next = (i + 1) % count;

		const Vector4 d = points[previous] - points[i];
		const Vector4 e = points[next] - points[i];

		const float ld = length3(d);
		const float le = length3(e);
		// A coincident neighbour gives no direction, and dividing by its length would be
		// meaningless.
		if (ld <= c_epsilon || le <= c_epsilon)
			continue;

		const float cosine = dot3(d / SimdScalar(ld), e / SimdScalar(le));
		// Rejects both a straight run (cosine near -1) and a fold back onto itself (near 1).
		if (std::fabs(cosine) < 0.999999f)
		{
			outIndices[0] = previous;
			outIndices[1] = i;
			outIndices[2] = next;
			return true;
		}
	}

	return false;
}

bool Winding3::getPlane(Plane& outPlane) const
{
	uint32_t indices[3];
	if (!getAngleIndices(indices))
		return false;

	const Vector4& p0 = points[indices[0]];
	const Vector4& p1 = points[indices[1]];
	const Vector4& p2 = points[indices[2]];

	// The normal points to the side from which the points run clockwise: (1, 0, 0), (0, 0, 0), (0,
	// 1, 0) gives +Z.
	const Vector4 normal = normalize3(cross(p2 - p0, p1 - p0));
	outPlane = Plane(normal, dot3(normal, p0));
	return true;
}

// Points are appended without clearing the outputs, which must be separate objects from this
// winding.
void Winding3::split(const Plane& plane, Winding3& outFront, Winding3& outBack) const
{
	const size_t count = points.size();
	for (size_t i = 0; i < count; ++i)
	{
		const Vector4& point = points[i];
		const Vector4& previous = points[(i > 0) ? i - 1 : count - 1];

		const float s = plane.signedDistance(point);
		const float sp = plane.signedDistance(previous);

		if ((s < -c_epsilon && sp > c_epsilon) || (s > c_epsilon && sp < -c_epsilon))
		{
			// t runs from point to previous: distances s = 1 and sp = -3 give t = 0.25. The
			// crossing goes in before the point, which keeps the outline's order.
			const float t = (plane.distance.get() - dot3(plane.normal, point)) / dot3(plane.normal, previous - point);
			const Vector4 crossing = (point * SimdScalar(1.0f - t) + previous * SimdScalar(t)).asPoint();
			append(outFront.points, crossing);
			append(outBack.points, crossing);
		}

		// Both tests accept a point within the tolerance, so it goes to both sides.
		if (s >= -c_epsilon)
			append(outFront.points, point);
		if (s <= c_epsilon)
			append(outBack.points, point);
	}
}

}
