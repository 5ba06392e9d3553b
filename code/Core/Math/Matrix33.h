#pragma once

#include "Core/Math/Vector2.h"

namespace korvane
{

/*! 3x3 matrix of nine floats stored row by row (elements 0 to 8), acting on column
 * vectors (x, y, 1): x' = e0·x + e1·y + e2, y' = e3·x + e4·y + e5. In the product
 * parent × child, the child is applied first.
 */
class Matrix33
{
public:
	// The identity.
	constexpr Matrix33() : m_e{ 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f } {}

	constexpr Matrix33(
		float e0, float e1, float e2,
		float e3, float e4, float e5,
		float e6, float e7, float e8
	)
	:	m_e{ e0, e1, e2, e3, e4, e5, e6, e7, e8 }
	{
	}

	static const Matrix33& identity()
	{
		static const Matrix33 s_identity;
		return s_identity;
	}

	// Element in storage order, 0 to 8.
	constexpr float operator[](int index) const { return m_e[index]; }
	constexpr float& operator[](int index) { return m_e[index]; }

	constexpr float operator()(int row, int column) const { return m_e[row * 3 + column]; }
	constexpr float& operator()(int row, int column) { return m_e[row * 3 + column]; }

private:
	float m_e[9];
};

inline constexpr Matrix33 operator*(const Matrix33& a, const Matrix33& b)
{
	Matrix33 r;
	for (int i = 0; i < 3; ++i)
	{
		for (int j = 0; j < 3; ++j)
			r(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
	}
	return r;
}

// The point (x, y, 1) through the matrix; the third row is not used.
inline constexpr Vector2 operator*(const Matrix33& m, const Vector2& v)
{
	return Vector2(
		m[0] * v.x + m[1] * v.y + m[2],
		m[3] * v.x + m[4] * v.y + m[5]
	);
}

inline constexpr bool operator==(const Matrix33& a, const Matrix33& b)
{
	for (int i = 0; i < 9; ++i)
	{
		if (a[i] != b[i])
			return false;
	}
	return true;
}

inline constexpr bool operator!=(const Matrix33& a, const Matrix33& b) { return !(a == b); }

}
