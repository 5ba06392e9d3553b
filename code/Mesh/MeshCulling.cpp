/*
 * Decides visibility in two stages, the cheaper first: a bounding sphere in view space, then the
 * eight projected corners. The distance is written only when the box is visible.
 */
#include <algorithm>
#include <limits>
#include "Mesh/MeshCulling.h"

namespace korvane::mesh
{

bool isMeshVisible(const Aabb& box, const Frustum& cullFrustum, const Matrix44& worldView, const Matrix44& projection, float& outDistance)
{
	if (box.empty())
		return false;

	const Vector4 center = ((box.mn + box.mx) * SimdScalar(0.5f)).asPoint();
	const Vector4 viewCenter = center * worldView;
	const float radius = length3((box.mx - box.mn) * SimdScalar(0.5f));

	if (!cullFrustum.inside(viewCenter, SimdScalar(radius)))
		return false;

	const Matrix44 worldViewProjection = worldView * projection;
	Vector4 corners[8];
	box.getCorners(corners);

	constexpr float Max = std::numeric_limits<float>::max();
	float minX = Max, minY = Max, maxX = -Max, maxY = -Max;
	bool behindEye = false;
	for (const Vector4& corner : corners)
	{
		Vector4 p = corner.asPoint() * worldViewProjection;
		// Dividing by such a w would give a meaningless or mirrored position, so one corner like
		// this skips the screen tests altogether.
		if (p.w <= 0.0f)
		{
			behindEye = true;
			break;
		}
		p = p / SimdScalar(p.w);
		minX = std::min(minX, p.x);
		minY = std::min(minY, p.y);
		maxX = std::max(maxX, p.x);
		maxY = std::max(maxY, p.y);
	}

	if (!behindEye)
	{
		if (minX > 1.0f || minY > 1.0f || maxX < -1.0f || maxY < -1.0f)
			return false;
		// The screen spans 2 by 2 here, an area of 4; a box of 0.005 by 0.01 covers 0.00005 and is
		// dropped.
		if ((maxX - minX) * (maxY - minY) < 0.0001f)
			return false;
	}

	outDistance = length4(viewCenter);
	return true;
}

}
