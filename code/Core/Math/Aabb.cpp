/*
 * Works on boxes through lane-wise minimum and maximum. The empty box is inverted, so growing it
 * by a first point gives exactly that point without a special case.
 */
#include "Core/Math/Aabb.h"

namespace korvane
{
namespace
{

constexpr float c_maxFloat = 3.4028235e38f;

}

Aabb::Aabb()
:	mn(c_maxFloat, c_maxFloat, c_maxFloat, 0.0f)
,	mx(-c_maxFloat, -c_maxFloat, -c_maxFloat, 0.0f)
{
}

bool Aabb::inside(const Vector4& point) const
{
	return
		point.x >= mn.x && point.x <= mx.x &&
		point.y >= mn.y && point.y <= mx.y &&
		point.z >= mn.z && point.z <= mx.z;
}

void Aabb::getCorners(Vector4 outCorners[8]) const
{
	outCorners[0] = Vector4(mn.x, mn.y, mn.z, 1.0f);
	outCorners[1] = Vector4(mn.x, mx.y, mn.z, 1.0f);
	outCorners[2] = Vector4(mx.x, mx.y, mn.z, 1.0f);
	outCorners[3] = Vector4(mx.x, mn.y, mn.z, 1.0f);
	outCorners[4] = Vector4(mn.x, mn.y, mx.z, 1.0f);
	outCorners[5] = Vector4(mn.x, mx.y, mx.z, 1.0f);
	outCorners[6] = Vector4(mx.x, mx.y, mx.z, 1.0f);
	outCorners[7] = Vector4(mx.x, mn.y, mx.z, 1.0f);
}

const std::array<Aabb::Edge, 12>& Aabb::getEdges()
{
	// Indices follow getCorners: four edges around the minimum z face, four around the maximum z
	// face, then the four that join them.
	static const std::array<Edge, 12> s_edges = { {
		{ 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 },
		{ 7, 6 }, { 6, 5 }, { 5, 4 }, { 4, 7 },
		{ 4, 0 }, { 5, 1 }, { 6, 2 }, { 7, 3 }
	} };
	return s_edges;
}

Aabb Aabb::transform(const Transform& t) const
{
	// For the default empty box mx - mn overflows to minus infinity, which would spoil the corners
	// below.
	if (empty())
		return Aabb();

	const SimdScalar half(0.5f);
	// Only the centre takes the whole transform; the half axes are directions and are just
	// rotated.
	const Vector4 center = t * ((mn + mx) * half).asPoint();
	const Vector4 extent = (mx - mn) * half;

	// The box's half axes, turned with it; the corners are centre ± each of them.
	const Vector4 axes[3] =
	{
		t.rotate(Vector4(extent.x, 0.0f, 0.0f, 0.0f)),
		t.rotate(Vector4(0.0f, extent.y, 0.0f, 0.0f)),
		t.rotate(Vector4(0.0f, 0.0f, extent.z, 0.0f))
	};

	Vector4 minimum = center, maximum = center;
	// The bits of i choose the signs: i = 5 is center + axes[0] - axes[1] + axes[2]. A box from -1
	// to 1 turned 45 degrees about z thus reaches about 1.414 on x and y.
	for (int i = 0; i < 8; ++i)
	{
		const Vector4 corner =
			center +
			((i & 1) ? axes[0] : -axes[0]) +
			((i & 2) ? axes[1] : -axes[1]) +
			((i & 4) ? axes[2] : -axes[2]);
		minimum = min(minimum, corner);
		maximum = max(maximum, corner);
	}
	return Aabb(minimum, maximum);
}

void Aabb::grow(const Vector4& point)
{
	mn = min(mn, point);
	mx = max(mx, point);
}

void Aabb::grow(const Aabb& box)
{
	mn = min(mn, box.mn);
	mx = max(mx, box.mx);
}

}
