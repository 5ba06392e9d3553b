#pragma once

#include "Core/Math/SimdScalar.h"
#include "Core/Math/Vector4.h"

namespace korvane
{

/*! The points p with dot3(normal, p) = distance. Points with a non-negative signed
 * distance lie on the inner side, the one the normal points to.
 */
struct alignas(16) Plane
{
	Vector4 normal;
	SimdScalar distance;

	Plane() = default;

	// The normal's w is cleared.
	Plane(const Vector4& normal_, const SimdScalar& distance_) : normal(normal_.asDirection()), distance(distance_) {}

	// dot3(normal, p) − distance.
	float signedDistance(const Vector4& p) const { return dot3(normal, p) - distance.get(); }
};

}
