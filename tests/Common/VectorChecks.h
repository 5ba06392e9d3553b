/*
 * Compares vectors component by component within a tolerance, so a failure names the coordinate
 * that is off, and builds a transform from an offset with the identity rotation.
 */
#pragma once

#include <gtest/gtest.h>
#include "Core/Math/Quaternion.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"

namespace korvane::test
{

inline void expectNear(const Vector4& expected, const Vector4& actual, float tolerance = 1e-5f)
{
	EXPECT_NEAR(expected.x, actual.x, tolerance);
	EXPECT_NEAR(expected.y, actual.y, tolerance);
	EXPECT_NEAR(expected.z, actual.z, tolerance);
	EXPECT_NEAR(expected.w, actual.w, tolerance);
}

//! A transform that only moves.
inline Transform translation(float x, float y, float z)
{
	return Transform(Vector4(x, y, z, 0.0f), Quaternion::identity());
}

}
