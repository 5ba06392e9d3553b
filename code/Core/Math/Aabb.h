#pragma once

#include <array>
#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"

namespace korvane
{

/*! Axis-aligned box given by its minimum and maximum corners. The empty box has the
 * largest float as minimum and its negative as maximum; a box counts as empty when
 * its maximum x is below its minimum x.
 */
struct alignas(16) Aabb
{
	using Edge = std::array<int, 2>;

	Vector4 mn;
	Vector4 mx;

	// The empty box.
	Aabb();

	Aabb(const Vector4& min, const Vector4& max) : mn(min), mx(max) {}

	bool empty() const { return mx.x < mn.x; }

	// Minimum ≤ point ≤ maximum on x, y and z, bounds included.
	bool inside(const Vector4& point) const;

	/*! The eight corners as points; − is the minimum, + the maximum of an axis:
	 * 0 (−x −y −z), 1 (−x +y −z), 2 (+x +y −z), 3 (+x −y −z),
	 * 4 (−x −y +z), 5 (−x +y +z), 6 (+x +y +z), 7 (+x −y +z).
	 */
	void getCorners(Vector4 outCorners[8]) const;

	// The twelve edges as pairs of corner indices.
	static const std::array<Edge, 12>& getEdges();

	// The smallest box enclosing this one moved by the transform; an empty box stays empty.
	Aabb transform(const Transform& t) const;

	// Widen to enclose a point or another box (lane-wise minimum and maximum).
	void grow(const Vector4& point);
	void grow(const Aabb& box);
};

}
