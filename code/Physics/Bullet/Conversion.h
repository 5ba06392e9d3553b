/*
 * Converts vectors, rotations and transforms between the engine's types and Bullet's, component by
 * component.
 */
#pragma once

#include <LinearMath/btTransform.h>
#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"

namespace korvane::physics
{

inline btVector3 toBt(const Vector4& v)
{
	return btVector3(v.x, v.y, v.z);
}

inline btQuaternion toBt(const Quaternion& q)
{
	return btQuaternion(q.x, q.y, q.z, q.w);
}

inline btTransform toBt(const Transform& t)
{
	return btTransform(toBt(t.getRotation()), toBt(t.getTranslation()));
}

/* Bullet's vector has no w of its own to pass on, so the caller chooses: 1 for a point, 0 for a
   direction. */
inline Vector4 fromBt(const btVector3& v, float w)
{
	return Vector4(v.x(), v.y(), v.z(), w);
}

inline Transform fromBt(const btTransform& t)
{
	const btQuaternion q = t.getRotation();
	return Transform(fromBt(t.getOrigin(), 0.0f), Quaternion(q.x(), q.y(), q.z(), q.w()));
}

}
