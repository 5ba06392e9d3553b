#pragma once

#include <cmath>
#include "Core/Log/Log.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"

namespace korvane::physics
{

/* Checks for what callers hand to the library. A NaN or infinite value taken in would not stay
 * where it was given: the library takes a body whose bounds overflow out of the simulation
 * without a word, and spreads NaN through contacts and joints to every body it touches. So such
 * input is refused at the call that brings it in.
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

//! True for finite input; otherwise one line "<action> failed; <what> is not finite" and false.
inline bool acceptFinite(bool finite, const wchar_t* action, const wchar_t* what)
{
	if (!finite)
		log::error << action << L" failed; " << what << L" is not finite" << Endl;
	return finite;
}

}
