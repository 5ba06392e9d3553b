#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Plane.h"
#include "Core/Math/Vector4.h"

namespace korvane
{

// A polygon in 3D: its points (w = 1) in order, the last joined back to the first.
struct Winding3
{
	std::vector<Vector4> points;

	/*! Indices (previous, current, next) of the first corner whose two edges are longer
	 * than 1e-6 and not parallel; false when there is none (fewer than three points,
	 * or all of them on one line).
	 */
	bool getAngleIndices(uint32_t outIndices[3]) const;

	// The polygon's plane from its first usable corner; false when there is none.
	bool getPlane(Plane& outPlane) const;

	/*! Appends the parts of the polygon on the inner side of the plane to front and
	 * those on the outer side to back; points within 1e-6 of the plane go to both, and
	 * each edge that crosses the plane adds the crossing point to both.
	 */
	void split(const Plane& plane, Winding3& outFront, Winding3& outBack) const;
};

}
