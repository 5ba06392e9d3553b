#pragma once

#include "Core/Math/Matrix44.h"
#include "Core/Math/Vector4.h"

namespace korvane
{

/*! Rotation quaternion (x, y, z, w), w the scalar part. Rotations are expected to be
 * of unit length; the inverse is the conjugate.
 */
struct alignas(16) Quaternion
{
	float x = 0.0f;
	float y = 0.0f;
	float z = 0.0f;
	float w = 1.0f;

	// The identity.
	constexpr Quaternion() = default;

	constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

	static const Quaternion& identity();

	// Rotation by angle (radians) about the axis; the axis is normalised first,
	// and an axis of zero length gives the identity.
	static Quaternion fromAxisAngle(const Vector4& axis, float angle);

	// Rotation by |v| radians about v / |v|; the identity when |v| is below 1e-6.
	static Quaternion fromRotationVector(const Vector4& v);

	// The rotation part of a matrix for row vectors (rows 0 to 2, see Matrix44).
	static Quaternion fromMatrix(const Matrix44& m);

	constexpr Quaternion conjugate() const { return Quaternion(-x, -y, -z, w); }

	// The conjugate: the inverse of a unit quaternion.
	constexpr Quaternion inverse() const { return conjugate(); }

	// Unit length; a quaternion of length 1e-6 or less gives the identity.
	Quaternion normalized() const;

	// q·v·q⁻¹ on x, y, z as a pure quaternion; w of v is kept.
	Vector4 rotate(const Vector4& v) const;

	// The rotation matrix for row vectors; row 3 is (0, 0, 0, 1).
	Matrix44 toMatrix44() const;
};

inline const Quaternion& Quaternion::identity()
{
	static const Quaternion s_identity(0.0f, 0.0f, 0.0f, 1.0f);
	return s_identity;
}

// Hamilton product: applied to vectors, b rotates first, then a.
inline constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b)
{
	return Quaternion(
		a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
		a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
		a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
		a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z
	);
}

inline Vector4 Quaternion::rotate(const Vector4& v) const
{
	// v' = v + w·t + u × t with u = (x, y, z) and t = 2·(u × v), the expanded form of q·v·q*.
	const Vector4 u(x, y, z, 0.0f);
	const Vector4 t = cross(u, v) * SimdScalar(2.0f);
	const Vector4 r = v.asDirection() + t * SimdScalar(w) + cross(u, t);
	return Vector4(r.x, r.y, r.z, v.w);
}

inline constexpr bool operator==(const Quaternion& a, const Quaternion& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline constexpr bool operator!=(const Quaternion& a, const Quaternion& b) { return !(a == b); }

}
