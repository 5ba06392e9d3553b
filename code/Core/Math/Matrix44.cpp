/*
 * Builds, transposes, inverts, multiplies and compares 4x4 matrices stored as rows. The
 * determinant and the inverse draw on one set of 2x2 minors, so an inversion computes them once
 * and uses them for both the zero test and the cofactors. Products go through the row-vector
 * operator, one row at a time. Results come back as new matrices and the operands stay untouched.
 */
#include <cmath>
#include "Core/Math/Matrix44.h"

namespace korvane
{

Matrix44::Matrix44()
:	m_rows{
		Vector4(1.0f, 0.0f, 0.0f, 0.0f),
		Vector4(0.0f, 1.0f, 0.0f, 0.0f),
		Vector4(0.0f, 0.0f, 1.0f, 0.0f),
		Vector4(0.0f, 0.0f, 0.0f, 1.0f)
	}
{
}

Matrix44::Matrix44(const Vector4& row0, const Vector4& row1, const Vector4& row2, const Vector4& row3)
:	m_rows{ row0, row1, row2, row3 }
{
}

Matrix44::Matrix44(
	float e00, float e01, float e02, float e03,
	float e10, float e11, float e12, float e13,
	float e20, float e21, float e22, float e23,
	float e30, float e31, float e32, float e33
)
:	m_rows{
		Vector4(e00, e01, e02, e03),
		Vector4(e10, e11, e12, e13),
		Vector4(e20, e21, e22, e23),
		Vector4(e30, e31, e32, e33)
	}
{
}

const Matrix44& Matrix44::identity()
{
	// Built on the first call, so static initialisers elsewhere can use it whatever order they run
	// in.
	static const Matrix44 s_identity;
	return s_identity;
}

Matrix44 Matrix44::transpose() const
{
	const Matrix44& a = *this;
	return Matrix44(
		a(0, 0), a(1, 0), a(2, 0), a(3, 0),
		a(0, 1), a(1, 1), a(2, 1), a(3, 1),
		a(0, 2), a(1, 2), a(2, 2), a(3, 2),
		a(0, 3), a(1, 3), a(2, 3), a(3, 3)
	);
}

namespace
{

// The twelve 2x2 minors of the top two and bottom two rows; the determinant and
// every cofactor are sums of their products (Laplace expansion by row pairs).
struct Minors
{
	// s0 to s5 come from rows 0 and 1, c0 to c5 from rows 2 and 3. Equal indices use the same
	// column pair: index 0 is columns 0 and 1, index 5 is columns 2 and 3.
	float s0, s1, s2, s3, s4, s5;
	float c0, c1, c2, c3, c4, c5;

	explicit Minors(const Matrix44& a)
	{
		s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
		s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
		s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
		s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
		s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
		s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);

		c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
		c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
		c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
		c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
		c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
		c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
	}

	float determinant() const
	{
		// Each product pairs complementary columns, so its two indices add up to 5.
		return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
	}
};

}

float Matrix44::determinant() const
{
	return Minors(*this).determinant();
}

Matrix44 Matrix44::inverse(float tolerance) const
{
	const Matrix44& a = *this;
	const Minors m(a);

	const float det = m.determinant();
	// Leaving here keeps a zero determinant out of the division below, for a tolerance of 0 or
	// more.
	if (std::fabs(det) <= tolerance)
		return identity();

	const float r = 1.0f / det;
	// The transposed cofactors over the determinant: result columns 0 and 1 use the bottom minors,
	// columns 2 and 3 the top ones. For diag(2, 2, 2, 1), s0 = 4 and c5 = 2 give det = 8, and
	// element (0, 0) is 2 * 2 / 8 = 0.5.
	return Matrix44(
		( a(1, 1) * m.c5 - a(1, 2) * m.c4 + a(1, 3) * m.c3) * r,
		(-a(0, 1) * m.c5 + a(0, 2) * m.c4 - a(0, 3) * m.c3) * r,
		( a(3, 1) * m.s5 - a(3, 2) * m.s4 + a(3, 3) * m.s3) * r,
		(-a(2, 1) * m.s5 + a(2, 2) * m.s4 - a(2, 3) * m.s3) * r,

		(-a(1, 0) * m.c5 + a(1, 2) * m.c2 - a(1, 3) * m.c1) * r,
		( a(0, 0) * m.c5 - a(0, 2) * m.c2 + a(0, 3) * m.c1) * r,
		(-a(3, 0) * m.s5 + a(3, 2) * m.s2 - a(3, 3) * m.s1) * r,
		( a(2, 0) * m.s5 - a(2, 2) * m.s2 + a(2, 3) * m.s1) * r,

		( a(1, 0) * m.c4 - a(1, 1) * m.c2 + a(1, 3) * m.c0) * r,
		(-a(0, 0) * m.c4 + a(0, 1) * m.c2 - a(0, 3) * m.c0) * r,
		( a(3, 0) * m.s4 - a(3, 1) * m.s2 + a(3, 3) * m.s0) * r,
		(-a(2, 0) * m.s4 + a(2, 1) * m.s2 - a(2, 3) * m.s0) * r,

		(-a(1, 0) * m.c3 + a(1, 1) * m.c1 - a(1, 2) * m.c0) * r,
		( a(0, 0) * m.c3 - a(0, 1) * m.c1 + a(0, 2) * m.c0) * r,
		(-a(3, 0) * m.s3 + a(3, 1) * m.s1 - a(3, 2) * m.s0) * r,
		( a(2, 0) * m.s3 - a(2, 1) * m.s1 + a(2, 2) * m.s0) * r
	);
}

Matrix44 operator*(const Matrix44& a, const Matrix44& b)
{
	return Matrix44(
		a.getRow(0) * b,
		a.getRow(1) * b,
		a.getRow(2) * b,
		a.getRow(3) * b
	);
}

bool operator==(const Matrix44& a, const Matrix44& b)
{
	for (int i = 0; i < 4; ++i)
	{
		// Exact comparison without a tolerance; a NaN element makes a matrix unequal even to
		// itself.
		if (a.getRow(i) != b.getRow(i))
			return false;
	}
	return true;
}

}
