/*
 * Converts rotations between axis and angle, rotation vector, quaternion and row-vector matrix.
 * The conversions to a quaternion fall back to the identity where the input has no usable length,
 * so no division by zero is made for it. toMatrix44 does not normalise and relies on a unit
 * quaternion.
 */
#include <cmath>
#include "Core/Math/Quaternion.h"

namespace korvane
{

Quaternion Quaternion::fromAxisAngle(const Vector4& axis, float angle)
{
	const float length = length3(axis);
	if (length == 0.0f)
		return identity();
	// Dividing by the length here normalises the axis: axis (0, 0, 2) with angle π gives s = 0.5,
	// hence z = 1 and w = 0.
	const float s = std::sin(angle * 0.5f) / length;
	return Quaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

Quaternion Quaternion::fromRotationVector(const Vector4& v)
{
	const float angle = length3(v);
	if (angle < 1e-6f)
		return identity();
	const float s = std::sin(angle * 0.5f) / angle;
	return Quaternion(v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f));
}

Quaternion Quaternion::fromMatrix(const Matrix44& m)
{
	Quaternion q;

	// Take the square root of the largest of the four candidates so the division stays well-conditioned.
	const float trace = m(0, 0) + m(1, 1) + m(2, 2) + 1.0f;
	// For a rotation matrix this sum is 4w², so s is 4|w|. The differences of mirrored elements
	// are 4wx, 4wy and 4wz, and dividing by s leaves x, y and z.
	if (trace > 1e-6f)
	{
		const float s = 2.0f * std::sqrt(trace);
		q.w = s / 4.0f;
		q.x = (m(1, 2) - m(2, 1)) / s;
		q.y = (m(2, 0) - m(0, 2)) / s;
		q.z = (m(0, 1) - m(1, 0)) / s;
	}
	else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2))
	{
		// The root holds 4x² here, and the sums of mirrored elements are 4xy and 4xz. A half turn
		// about X, diag(1, -1, -1), has trace 0 and lands here with s = 4 and x = 1.
		const float s = 2.0f * std::sqrt(1.0f + m(0, 0) - m(1, 1) - m(2, 2));
		q.x = s / 4.0f;
		q.y = (m(0, 1) + m(1, 0)) / s;
		q.z = (m(0, 2) + m(2, 0)) / s;
		q.w = (m(1, 2) - m(2, 1)) / s;
	}
	else if (m(1, 1) > m(2, 2))
	{
		const float s = 2.0f * std::sqrt(1.0f + m(1, 1) - m(0, 0) - m(2, 2));
		q.y = s / 4.0f;
		q.x = (m(0, 1) + m(1, 0)) / s;
		q.z = (m(1, 2) + m(2, 1)) / s;
		q.w = (m(2, 0) - m(0, 2)) / s;
	}
	else
	{
		const float s = 2.0f * std::sqrt(1.0f + m(2, 2) - m(0, 0) - m(1, 1));
		q.z = s / 4.0f;
		q.x = (m(0, 2) + m(2, 0)) / s;
		q.y = (m(1, 2) + m(2, 1)) / s;
		q.w = (m(0, 1) - m(1, 0)) / s;
	}

	return q.normalized();
}

Quaternion Quaternion::normalized() const
{
	const float length = std::sqrt(x * x + y * y + z * z + w * w);
	// Written as a negated test so that a NaN length also gives the identity.
	if (!(length > 1e-6f))
		return identity();
	return Quaternion(x / length, y / length, z / length, w / length);
}

Matrix44 Quaternion::toMatrix44() const
{
	const float xx = x * x, yy = y * y, zz = z * z;
	const float xy = x * y, xz = x * z, yz = y * z;
	const float wx = w * x, wy = w * y, wz = w * z;
	return Matrix44(
		1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f,
		2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f,
		2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f,
		0.0f, 0.0f, 0.0f, 1.0f
	);
}

}
