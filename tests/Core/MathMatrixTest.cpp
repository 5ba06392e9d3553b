/*
 * Checks 4×4 and 3×3 matrices for storage layout, products, point transforms, determinant and
 * inverse. The two types use opposite conventions: Matrix44 multiplies row vectors from the left,
 * so the left factor of a product acts first, while Matrix33 multiplies column vectors from the
 * right, so the right factor acts first. Tables of plain floats pass through fromElements to
 * become matrices, and expectMatrix compares results with such tables. Where the inputs are small
 * whole numbers or binary fractions, the tests demand exact equality.
 */
#include <cmath>
#include <type_traits>
#include <gtest/gtest.h>
#include "Core/Math/Matrix33.h"
#include "Core/Math/Matrix44.h"

using namespace korvane;

// Sixteen floats without padding, aligned for four-lane vector loads; the memory order test below
// reads the object as a plain float array and depends on this size.
static_assert(alignof(Matrix44) == 16 && sizeof(Matrix44) == 64);
// Nine floats packed tightly, with no padding of the rows to four lanes.
static_assert(sizeof(Matrix33) == 36);
// Trivial copyability is what permits copying these types as raw bytes.
static_assert(std::is_trivially_copyable_v<Matrix44> && std::is_trivially_copyable_v<Matrix33>);

namespace
{

// Taking a reference to an array of exactly 16 makes the compiler reject a table of any other
// length that is passed as an array.
Matrix44 fromElements(const float (&e)[16])
{
	return Matrix44(
		e[0], e[1], e[2], e[3],
		e[4], e[5], e[6], e[7],
		e[8], e[9], e[10], e[11],
		e[12], e[13], e[14], e[15]
	);
}

// Tolerance relative to the larger of 1 and the expected magnitude.
void expectMatrix(const Matrix44& actual, const float (&expected)[16], float tolerance)
{
	for (int r = 0; r < 4; ++r)
	{
		for (int c = 0; c < 4; ++c)
		{
			const float e = expected[r * 4 + c];
			// A tolerance of 0 turns this into a demand for equality, which the product test uses.
			EXPECT_NEAR(actual(r, c), e, tolerance * std::fmax(1.0f, std::fabs(e))) << "row " << r << " column " << c;
		}
	}
}

}

TEST(MathMatrix44, DefaultIsIdentityAndRowsAreStoredInOrder)
{
	const Matrix44 m;
	for (int r = 0; r < 4; ++r)
	{
		for (int c = 0; c < 4; ++c)
			EXPECT_EQ(m(r, c), r == c ? 1.0f : 0.0f);
	}
	EXPECT_EQ(m, Matrix44::identity());
	// Comparing addresses shows that identity() hands out one shared object instead of a new
	// temporary for each call.
	EXPECT_EQ(&Matrix44::identity(), &Matrix44::identity());

	// Memory order is row 0 to row 3.
	const Matrix44 n(
		1.0f, 2.0f, 3.0f, 4.0f,
		5.0f, 6.0f, 7.0f, 8.0f,
		9.0f, 10.0f, 11.0f, 12.0f,
		13.0f, 14.0f, 15.0f, 16.0f
	);
	const float* raw = reinterpret_cast<const float*>(&n);
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(raw[i], float(i + 1));
	EXPECT_EQ(n.getRow(2), Vector4(9.0f, 10.0f, 11.0f, 12.0f));
	// Row 2 of the transpose is column 2 of the original, 3, 7, 11, 15.
	EXPECT_EQ(n.transpose().getRow(2), Vector4(3.0f, 7.0f, 11.0f, 15.0f));
	EXPECT_EQ(n.transpose().transpose(), n);
}

TEST(MathMatrix44, RowVectorTimesMatrixMovesPointsAndNotDirections)
{
	// Scale by 2 on x, then translate by (10, 20, 30).
	const Matrix44 m(
		2.0f, 0.0f, 0.0f, 0.0f,
		0.0f, 1.0f, 0.0f, 0.0f,
		0.0f, 0.0f, 1.0f, 0.0f,
		10.0f, 20.0f, 30.0f, 1.0f
	);
	EXPECT_EQ(Vector4(1.0f, 2.0f, 3.0f, 1.0f) * m, Vector4(12.0f, 22.0f, 33.0f, 1.0f));
	// With w = 0 the translation row is multiplied by 0, so only the scale acts: x becomes 2 and
	// not 12.
	EXPECT_EQ(Vector4(1.0f, 2.0f, 3.0f, 0.0f) * m, Vector4(2.0f, 2.0f, 3.0f, 0.0f));
}

TEST(MathMatrix44, ProductAppliesLeftOperandFirst)
{
	// Values computed exactly with Python's fractions.
	const Matrix44 a(1, 2, 3, 4, 0, 1, 4, 2, 5, 6, 0, 1, 2, 0, 1, 3);
	const Matrix44 b(0.5f, -1.25f, 2, 0, 3, 0.75f, -1, 0, -2, 1.5f, 0.25f, 0, 10, -20, 5, 1);
	// Element (0, 0) is 1 · 0.5 + 2 · 3 + 3 · (−2) + 4 · 10 = 40.5. The terms are exact in binary,
	// which is why the comparison can use tolerance 0.
	const float ab[16] = { 40.5f, -75.25f, 20.75f, 4.0f, 15.0f, -33.25f, 10.0f, 2.0f, 30.5f, -21.75f, 9.0f, 1.0f, 29.0f, -61.0f, 19.25f, 3.0f };
	expectMatrix(a * b, ab, 0.0f);

	const Vector4 p(1.5f, -2.0f, 0.25f, 1.0f);
	EXPECT_EQ(p * a, Vector4(4.75f, 2.5f, -2.5f, 5.25f));
	// Going through the product equals applying a and then b; the reverse order would give a
	// different point.
	EXPECT_EQ(p * (a * b), (p * a) * b);

	EXPECT_EQ(a * Matrix44::identity(), a);
	EXPECT_EQ(Matrix44::identity() * a, a);
}

TEST(MathMatrix44, DeterminantAndInverseMatchReferenceTable)
{
	// Expected values: exact rational Gauss-Jordan elimination and Leibniz expansion of the
	// float inputs with Python's fractions, printed to 9 significant digits.
	struct Case
	{
		float m[16];
		float determinant;
		float inverse[16];
	};
	const Case cases[] =
	{
		// scale and translation
		{ { 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1 },
		  24.0f,
		  { 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.333333333f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.0f, -0.5f, -0.666666667f, -0.75f, 1.0f } },
		// general, full
		{ { 1, 2, 3, 4, 0, 1, 4, 2, 5, 6, 0, 1, 2, 0, 1, 3 },
		  124.0f,
		  { -0.491935484f, 0.258064516f, 0.120967742f, 0.443548387f, 0.338709677f, -0.161290323f, 0.0806451613f, -0.370967742f,
		    -0.298387097f, 0.451612903f, 0.0241935484f, 0.0887096774f, 0.427419355f, -0.322580645f, -0.0887096774f, 0.00806451613f } },
		// affine with shear
		{ { 0.5f, -1.25f, 2, 0, 3, 0.75f, -1, 0, -2, 1.5f, 0.25f, 0, 10, -20, 5, 1 },
		  11.28125f,
		  { 0.149584488f, 0.293628809f, -0.0221606648f, 0.0f, 0.110803324f, 0.36565097f, 0.576177285f, 0.0f,
		    0.531855956f, 0.155124654f, 0.36565097f, 0.0f, -1.93905817f, 3.60110803f, 9.91689751f, 1.0f } },
		// a left-handed perspective projection (zoom 1.5, aspect 4/3, near 0.5, far 100)
		{ { 1.125f, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 1.00502513f, 1, 0, 0, -0.502512563f, 0 },
		  0.847989969f,
		  { 0.888888889f, 0.0f, 0.0f, 0.0f, 0.0f, 0.666666667f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.98999995f, 0.0f, 0.0f, 1.0f, 2.0f } },
		// general, no zero element in the inverse
		{ { 4, 7, 2, 3, 0, 5, 0, 1, 8, 1, 6, 0, 2, 2, 9, 7 },
		  776.0f,
		  { 0.266752577f, -0.349226804f, 0.00773195876f, -0.0644329897f, -0.0773195876f, 0.304123711f, 0.0412371134f, -0.0103092784f,
		    -0.342783505f, 0.414948454f, 0.149484536f, 0.087628866f, 0.386597938f, -0.520618557f, -0.206185567f, 0.0515463918f } },
	};

	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.determinant);
		const Matrix44 m = fromElements(c.m);
		// This tolerance is purely relative, unlike the one in expectMatrix, so it also stays
		// tight for a determinant below 1 such as 0.848.
		EXPECT_NEAR(m.determinant(), c.determinant, 1e-5f * std::fabs(c.determinant));
		expectMatrix(m.inverse(), c.inverse, 2e-6f);
		// Multiplying back adds up the rounding errors of the inverse scaled by the elements of m,
		// hence the wider tolerance.
		expectMatrix(m * m.inverse(), { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }, 1e-5f);
	}
}

TEST(MathMatrix44, SingularMatrixInvertsToIdentity)
{
	const Matrix44 cases[] =
	{
		// two equal rows
		Matrix44(1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 0, 0, 0, 1),
		// a zero column
		Matrix44(1, 0, 3, 4, 5, 0, 7, 8, 9, 0, 11, 12, 13, 0, 15, 16),
		// rank 2: row 2 is row 0 plus row 1
		Matrix44(1, 2, 3, 4, 5, 6, 7, 8, 6, 8, 10, 12, 1, 1, 1, 1),
		// all zero
		Matrix44(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
	};
	for (const Matrix44& m : cases)
	{
		// Equality with 0 holds because whole-number elements this small leave no rounding in the
		// expansion.
		EXPECT_EQ(m.determinant(), 0.0f);
		EXPECT_EQ(m.inverse(), Matrix44::identity());
	}

	// Nearly singular is still inverted: only an exact zero falls back.
	const Matrix44 tiny(1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1);
	// The determinant is 1e-3 cubed, or 1e-9: tiny, yet not 0.
	EXPECT_NE(tiny.determinant(), 0.0f);
	EXPECT_NEAR(tiny.inverse()(0, 0), 1000.0f, 1e-2f);
}

TEST(MathMatrix44, InverseFallsBackAtOrBelowTheTolerance)
{
	// Determinant 1e-9 (positive), −8e-9 (a mirrored frame) and 8.
	const Matrix44 tiny(1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1);
	// The negative x scale makes the determinant −2e-3 · 2e-3 · 2e-3 = −8e-9; the translation row
	// does not affect it.
	const Matrix44 mirrored(-2e-3f, 0, 0, 0, 0, 2e-3f, 0, 0, 0, 0, 2e-3f, 0, 5e-3f, 6e-3f, 7e-3f, 1);
	const Matrix44 scaled(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1);
	struct Case
	{
		const Matrix44* m;
		float tolerance;
		bool inverted;
	};
	// The magnitude of the determinant is what counts: −8e-9 falls back at 1e-6 but is inverted at
	// 1e-9. The bound is inclusive, since a determinant of 8 falls back at a tolerance of 8.
	const Case cases[] = {
		{ &tiny, 0.0f, true }, { &tiny, 1e-6f, false }, { &tiny, 1e-10f, true },
		{ &mirrored, 1e-6f, false }, { &mirrored, 1e-9f, true },
		{ &scaled, 1e-6f, true }, { &scaled, 8.0f, false },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "determinant " << c.m->determinant() << " tolerance " << c.tolerance);
		const Matrix44 inverse = c.m->inverse(c.tolerance);
		if (c.inverted)
		{
			// The tolerance only decides whether to invert; once passed, it must not alter a
			// single bit of the values.
			EXPECT_EQ(inverse, c.m->inverse());
			expectMatrix(*c.m * inverse, { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }, 1e-4f);
		}
		else
			EXPECT_EQ(inverse, Matrix44::identity());
	}
	// Singular stays singular whatever the tolerance.
	const Matrix44 singular(1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 0, 0, 0, 1);
	// Rows 0 and 2 are equal, so the determinant is 0, which is at or below any tolerance that is
	// not negative.
	EXPECT_EQ(singular.inverse(1e-6f), Matrix44::identity());
}

TEST(MathMatrix33, ProductAndPointTransform)
{
	// Element order is row by row; a point (x, y, 1) is a column vector.
	const Matrix33 parent(2, 0, 10, 0, 3, -5, 0, 0, 1);
	// A quarter turn followed by a move of (4, 2): the point (1, 2) turns to (−2, 1) and lands on
	// (2, 3).
	const Matrix33 child(0, -1, 4, 1, 0, 2, 0, 0, 1);

	EXPECT_EQ(child * Vector2(1.0f, 2.0f), Vector2(2.0f, 3.0f));
	EXPECT_EQ(parent * Vector2(2.0f, 3.0f), Vector2(14.0f, 4.0f));

	// The child is applied first.
	EXPECT_EQ(parent * child, Matrix33(0, -2, 18, 3, 0, 1, 0, 0, 1));
	EXPECT_EQ((parent * child) * Vector2(1.0f, 2.0f), Vector2(14.0f, 4.0f));

	// A general product (computed with Python).
	const Matrix33 a(1, 2, 3, 4, 5, 6, 7, 8, 10);
	// The bottom row is not (0, 0, 1), so a product that assumed an affine matrix would fail here.
	const Matrix33 b(-1, 0, 2, 3, 1, -2, 0.5f, 4, 1);
	EXPECT_EQ(a * b, Matrix33(6.5f, 14, 1, 14, 29, 4, 22, 48, 8));

	EXPECT_EQ(Matrix33(), Matrix33::identity());
	EXPECT_EQ(a * Matrix33::identity(), a);
	EXPECT_EQ(a(2, 1), 8.0f);
	// The single index runs row by row, so 5 is row 1, column 2.
	EXPECT_EQ(a[5], 6.0f);
}
