#pragma once

#include <cmath>
#include "Core/Log/Log.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"

namespace korvane::physics
{

/* Checks for what callers hand to the library. A NaN or infinite value taken in would not stay
 * where it was given: the library takes a body whose bounds overflow out of the simulation
 * without a word, and spreads NaN through contacts and joints to every body it touches. Some
 * finite values do as much harm: a rotation of no length, a negative size, mass or time step
 * turn bodies inside out or run the simulation backwards. So such input is refused at the call
 * that brings it in.
 */

inline bool isFinite(float value)
{
	return std::isfinite(value);
}

//! x, y and z: w never reaches the library.
inline bool isFinite(const Vector4& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool isFinite(const Quaternion& q)
{
	return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

inline bool isFinite(const Transform& t)
{
	return isFinite(t.getTranslation()) && isFinite(t.getRotation());
}

//! Below this squared length a quaternion has no direction left that the library could normalise.
constexpr float MinRotationLengthSquared = 1e-12f;

inline bool hasLength(const Quaternion& q)
{
	return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w >= MinRotationLengthSquared;
}

//! True for finite input; otherwise one line "<action> failed; <what> is not finite" and false.
inline bool acceptFinite(bool finite, const wchar_t* action, const wchar_t* what)
{
	if (!finite)
		log::error << action << L" failed; " << what << L" is not finite" << Endl;
	return finite;
}

//! True when the input is usable; otherwise one line "<action> failed; <reason>" and false.
inline bool accept(bool usable, const wchar_t* action, const wchar_t* reason)
{
	if (!usable)
		log::error << action << L" failed; " << reason << Endl;
	return usable;
}

//! A transform a body can take: finite, with a rotation that has a length.
inline bool acceptTransform(const Transform& transform, const wchar_t* action)
{
	return acceptFinite(isFinite(transform), action, L"position or rotation")
		&& accept(hasLength(transform.getRotation()), action, L"rotation has no length");
}

}
