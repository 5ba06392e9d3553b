#pragma once

#include <cmath>
#include <gtest/gtest.h>
#include "Common/VectorChecks.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/Transform.h"
#include "Core/Math/TransformPath.h"

namespace korvane::theater::test
{

//! A frame at a position with head, pitch and bank angles in radians.
inline TransformPath::Frame frame(float x, float y, float z, float head = 0.0f, float pitch = 0.0f, float bank = 0.0f)
{
	TransformPath::Frame f;
	f.position = Vector4(x, y, z, 1.0f);
	f.orientation = Vector4(head, pitch, bank, 0.0f);
	return f;
}

/*! Keys at 0, 1, 2 … count - 1 whose positions are not on one line (x = time, y = time², z = 3 sin
 * time) and whose head angle grows by 0.1 a key, so that every time gives a transform of its own.
 */
inline TransformPath curvedPath(int count)
{
	TransformPath path;
	for (int i = 0; i < count; ++i)
	{
		const float t = float(i);
		path.insert(t, frame(t, t * t, 3.0f * std::sin(t), 0.1f * t));
	}
	return path;
}

inline void expectTransform(const Transform& expected, const Transform& actual, float tolerance = 1e-5f)
{
	korvane::test::expectNear(expected.getTranslation(), actual.getTranslation(), tolerance);
	const Quaternion& a = expected.getRotation();
	const Quaternion& b = actual.getRotation();
	// q and -q are the same rotation.
	const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f ? -1.0f : 1.0f;
	EXPECT_NEAR(a.x, sign * b.x, tolerance);
	EXPECT_NEAR(a.y, sign * b.y, tolerance);
	EXPECT_NEAR(a.z, sign * b.z, tolerance);
	EXPECT_NEAR(a.w, sign * b.w, tolerance);
}

//! Where the rotation takes the local +Z axis.
inline Vector4 forward(const Transform& transform)
{
	return transform.rotate(Vector4(0.0f, 0.0f, 1.0f, 0.0f));
}

}
