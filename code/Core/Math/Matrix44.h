#pragma once

#include "Core/Math/Vector4.h"

namespace korvane
{

/*! 4x4 matrix held as four rows, for row vectors: a point p becomes
 * p.x·row0 + p.y·row1 + p.z·row2 + p.w·row3, so rows 0 to 2 are the images of the
 * axes and row 3 the translation. In the product A·B, A is applied first.
 * Memory order is row 0 to row 3, 16 floats.
 */
class alignas(16) Matrix44
{
public:
	// The identity.
	Matrix44();

	Matrix44(const Vector4& row0, const Vector4& row1, const Vector4& row2, const Vector4& row3);

	// Sixteen elements, row by row.
	Matrix44(
		float e00, float e01, float e02, float e03,
		float e10, float e11, float e12, float e13,
		float e20, float e21, float e22, float e23,
		float e30, float e31, float e32, float e33
	);

	static const Matrix44& identity();

	const Vector4& getRow(int row) const { return m_rows[row]; }

	void setRow(int row, const Vector4& value) { m_rows[row] = value; }

	float operator()(int row, int column) const { return m_rows[row][column]; }

	float& operator()(int row, int column) { return m_rows[row][column]; }

	Matrix44 transpose() const;

	float determinant() const;

	/* Inverse by cofactors. A matrix whose determinant is at most tolerance in magnitude has no
	 * usable inverse and gives the identity; the default falls back only for an exact 0.
	 */
	Matrix44 inverse(float tolerance = 0.0f) const;

private:
	Vector4 m_rows[4];
};

Matrix44 operator*(const Matrix44& a, const Matrix44& b);

// Row vector times matrix.
inline Vector4 operator*(const Vector4& v, const Matrix44& m)
{
	return
		m.getRow(0) * SimdScalar(v.x) +
		m.getRow(1) * SimdScalar(v.y) +
		m.getRow(2) * SimdScalar(v.z) +
		m.getRow(3) * SimdScalar(v.w);
}

bool operator==(const Matrix44& a, const Matrix44& b);

inline bool operator!=(const Matrix44& a, const Matrix44& b) { return !(a == b); }

}
