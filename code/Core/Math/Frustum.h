#pragma once

#include <cstdint>
#include "Core/Math/Plane.h"
#include "Core/Math/SimdScalar.h"
#include "Core/Math/Vector4.h"

namespace korvane
{

/*! A view volume in its own frame, looking along +z: up to 12 planes whose normals
 * point inwards, the first six in the order left, right, bottom, top, near, far; the
 * eight corners (0 to 3 on the near plane, 4 to 7 on the far plane, each group
 * left-top, right-top, right-bottom, left-bottom) and their mean, the centre.
 */
struct alignas(16) Frustum
{
	enum { MaxPlanes = 12 };
	enum { PlaneLeft, PlaneRight, PlaneBottom, PlaneTop, PlaneNear, PlaneFar };

	Plane planes[MaxPlanes];
	int32_t planeCount = 6;
	Vector4 corners[8];
	Vector4 center;

	Frustum() = default;

	// Planes 0 to 5 and the corners for a perspective view; the plane count is left as it is.
	void buildPerspective(float fov, float aspect, float nearZ, float farZ);

	// Planes 0 to 5 and the corners for an orthographic view centred on the z axis.
	void buildOrtho(float width, float height, float nearZ, float farZ);

	// Moves the far plane to distance farZ and rebuilds the corners.
	void setFarZ(float farZ);

	float getNearZ() const { return planes[PlaneNear].distance.get(); }

	float getFarZ() const { return -planes[PlaneFar].distance.get(); }

	// False when the sphere lies wholly on the outer side of one of the planes; true without planes.
	bool inside(const Vector4& sphereCenter, const SimdScalar& radius) const;

private:
	void buildCorners();
};

}
