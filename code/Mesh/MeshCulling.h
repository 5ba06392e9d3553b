#pragma once

#include "Core/Math/Aabb.h"
#include "Core/Math/Frustum.h"
#include "Core/Math/Matrix44.h"

namespace korvane::mesh
{

/*! Whether a local box placed by worldView is worth drawing: a sphere test against the view-space
 * cull frustum first, then the box's projected corners (off screen, or too small to see, is not
 * visible; a corner at or behind the eye plane is). outDistance is the length of the view-space
 * centre with its w of 1 included.
 */
bool isMeshVisible(const Aabb& box, const Frustum& cullFrustum, const Matrix44& worldView, const Matrix44& projection, float& outDistance);

}
