#pragma once

#include <cmath>
#include "Core/Math/SimdScalar.h"

namespace korvane
{

// Four floats in one 16-byte aligned block. Points carry w = 1, directions w = 0.
struct alignas(16) Vector4
{
	float x = 0.0f;
	float y = 0.0f;
	float z = 0.0f;
	float w = 0.0f;

	constexpr Vector4() = default;

	constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

	static const Vector4& zero();

	// x, y, z kept, w = 0.
	constexpr Vector4 asDirection() const { return Vector4(x, y, z, 0.0f); }

	// x, y, z kept, w = 1.
	constexpr Vector4 asPoint() const { return Vector4(x, y, z, 1.0f); }

	// Lane by index, 0 to 3 (x to w).
	constexpr float operator[](int lane) const { return this->*kLanes[lane]; }
	constexpr float& operator[](int lane) { return this->*kLanes[lane]; }

	Vector4& operator+=(const Vector4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
	Vector4& operator-=(const Vector4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
	Vector4& operator*=(const Vector4& v) { x *= v.x; y *= v.y; z *= v.z; w *= v.w; return *this; }
	Vector4& operator/=(const Vector4& v) { x /= v.x; y /= v.y; z /= v.z; w /= v.w; return *this; }
	Vector4& operator*=(const SimdScalar& s) { const float f = s.get(); x *= f; y *= f; z *= f; w *= f; return *this; }
	Vector4& operator/=(const SimdScalar& s) { const float f = s.get(); x /= f; y /= f; z /= f; w /= f; return *this; }

private:
	static constexpr float Vector4::* kLanes[4] = { &Vector4::x, &Vector4::y, &Vector4::z, &Vector4::w };
};

inline const Vector4& Vector4::zero()
{
	static const Vector4 s_zero(0.0f, 0.0f, 0.0f, 0.0f);
	return s_zero;
}

inline constexpr Vector4 operator-(const Vector4& v) { return Vector4(-v.x, -v.y, -v.z, -v.w); }
inline constexpr Vector4 operator+(const Vector4& a, const Vector4& b) { return Vector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline constexpr Vector4 operator-(const Vector4& a, const Vector4& b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline constexpr Vector4 operator*(const Vector4& a, const Vector4& b) { return Vector4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
inline constexpr Vector4 operator/(const Vector4& a, const Vector4& b) { return Vector4(a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w); }

inline constexpr Vector4 operator*(const Vector4& v, const SimdScalar& s)
{
	const float f = s.get();
	return Vector4(v.x * f, v.y * f, v.z * f, v.w * f);
}

inline constexpr Vector4 operator*(const SimdScalar& s, const Vector4& v) { return v * s; }

inline constexpr Vector4 operator/(const Vector4& v, const SimdScalar& s)
{
	const float f = s.get();
	return Vector4(v.x / f, v.y / f, v.z / f, v.w / f);
}

inline constexpr bool operator==(const Vector4& a, const Vector4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline constexpr bool operator!=(const Vector4& a, const Vector4& b) { return !(a == b); }

// Sum over x, y and z of the lane-wise product; w is ignored.
inline constexpr float dot3(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline constexpr float dot4(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Cross product of the x, y, z parts; w of the result is 0.
inline constexpr Vector4 cross(const Vector4& a, const Vector4& b)
{
	return Vector4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

inline float length3(const Vector4& v) { return std::sqrt(dot3(v, v)); }

inline float length4(const Vector4& v) { return std::sqrt(dot4(v, v)); }

// x, y, z scaled to unit length, w kept; a vector whose x, y, z are all zero comes back unchanged.
inline Vector4 normalize3(const Vector4& v)
{
	const float length = length3(v);
	if (length == 0.0f)
		return v;
	return Vector4(v.x / length, v.y / length, v.z / length, v.w);
}

// All four lanes scaled to unit length; the zero vector comes back unchanged.
inline Vector4 normalize4(const Vector4& v)
{
	const float length = length4(v);
	if (length == 0.0f)
		return v;
	return v / SimdScalar(length);
}

// Lane-wise minimum and maximum.
inline constexpr Vector4 min(const Vector4& a, const Vector4& b)
{
	return Vector4(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z, a.w < b.w ? a.w : b.w);
}

inline constexpr Vector4 max(const Vector4& a, const Vector4& b)
{
	return Vector4(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z, a.w > b.w ? a.w : b.w);
}

}
