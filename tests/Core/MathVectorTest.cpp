/*
 * Checks the math types and float functions against fixed values. The compile-time asserts fix the
 * memory layout first; the tests then build small values, run one operation and compare the
 * result. Inputs are mostly chosen so that results are exact in binary, which allows plain
 * equality; where rounding enters, a tolerance takes over. The tests share no state, so they can
 * run in any order.
 */
#include <cmath>
#include <limits>
#include <type_traits>
#include <gtest/gtest.h>
#include "Core/Math/ColorRgba8.h"
#include "Core/Math/FloatFunctions.h"
#include "Core/Math/SimdScalar.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector4.h"

using namespace korvane;

// Size equal to alignment means four floats with no padding, so arrays of these types pack without
// gaps. A change of layout stops the build here.
static_assert(alignof(Vector4) == 16 && sizeof(Vector4) == 16);
static_assert(alignof(SimdScalar) == 16 && sizeof(SimdScalar) == 16);
static_assert(sizeof(Vector2) == 8);
static_assert(sizeof(ColorRgba8) == 4);
// Trivially copyable types may be copied bytewise, for example with memcpy.
static_assert(std::is_trivially_copyable_v<Vector4> && std::is_trivially_copyable_v<SimdScalar>);

namespace
{

// The tolerance is absolute, not relative, so the default suits values around 1. EXPECT_NEAR does
// not stop the test, so each wrong lane is reported.
void expectVector(const Vector4& actual, const Vector4& expected, float tolerance = 1e-6f)
{
	for (int i = 0; i < 4; ++i)
		EXPECT_NEAR(actual[i], expected[i], tolerance) << "lane " << i;
}

}

TEST(MathVector4, AsPointAndAsDirectionSetOnlyW)
{
	const Vector4 v(1.5f, -2.0f, 3.25f, 7.0f);
	EXPECT_EQ(v.asPoint(), Vector4(1.5f, -2.0f, 3.25f, 1.0f));
	EXPECT_EQ(v.asDirection(), Vector4(1.5f, -2.0f, 3.25f, 0.0f));
	// w is replaced, not adjusted: going through 0 and back to 1 loses nothing of x, y and z.
	EXPECT_EQ(v.asDirection().asPoint(), v.asPoint());
	EXPECT_EQ(Vector4::zero(), Vector4(0.0f, 0.0f, 0.0f, 0.0f));
	// Taking the address works only because zero() returns a reference, and both calls must refer
	// to one shared object.
	EXPECT_EQ(&Vector4::zero(), &Vector4::zero());
}

TEST(MathVector4, LaneAccessReadsAndWritesEachLane)
{
	Vector4 v(1.0f, 2.0f, 3.0f, 4.0f);
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(v[i], float(i + 1));
	v[2] = -9.0f;
	EXPECT_EQ(v, Vector4(1.0f, 2.0f, -9.0f, 4.0f));
}

TEST(MathVector4, ArithmeticIsLaneWise)
{
	const Vector4 a(1.0f, -2.0f, 3.0f, 4.0f);
	const Vector4 b(0.5f, 4.0f, -6.0f, 2.0f);
	EXPECT_EQ(a + b, Vector4(1.5f, 2.0f, -3.0f, 6.0f));
	EXPECT_EQ(a - b, Vector4(0.5f, -6.0f, 9.0f, 2.0f));
	EXPECT_EQ(a * b, Vector4(0.5f, -8.0f, -18.0f, 8.0f));
	EXPECT_EQ(a / b, Vector4(2.0f, -0.5f, -0.5f, 2.0f));
	EXPECT_EQ(-a, Vector4(-1.0f, 2.0f, -3.0f, -4.0f));
	EXPECT_EQ(a * SimdScalar(2.0f), Vector4(2.0f, -4.0f, 6.0f, 8.0f));
	EXPECT_EQ(SimdScalar(2.0f) * a, a * SimdScalar(2.0f));
	EXPECT_EQ(a / SimdScalar(4.0f), Vector4(0.25f, -0.5f, 0.75f, 1.0f));

	Vector4 c = a;
	// (a + b) - a gives exactly b because all the values involved are short binary fractions.
	c += b;
	c -= a;
	EXPECT_EQ(c, b);
	c *= SimdScalar(-1.0f);
	EXPECT_EQ(c, -b);
}

TEST(MathVector4, DotCrossAndLengths)
{
	const Vector4 a(1.0f, 2.0f, 3.0f, 10.0f);
	const Vector4 b(-4.0f, 5.0f, 0.5f, 20.0f);

	// w takes no part in the three-lane forms.
	EXPECT_FLOAT_EQ(dot3(a, b), 7.5f);
	// The three-lane sum -4 + 10 + 1.5 = 7.5, plus 10 * 20 from w.
	EXPECT_FLOAT_EQ(dot4(a, b), 207.5f);
	// x = 2 * 0.5 - 3 * 5 = -14, y = 3 * -4 - 1 * 0.5 = -12.5, z = 1 * 5 - 2 * -4 = 13; w comes
	// out 0 although the inputs hold 10 and 20.
	EXPECT_EQ(cross(a, b), Vector4(-14.0f, -12.5f, 13.0f, 0.0f));
	EXPECT_FLOAT_EQ(dot3(cross(a, b), a), 0.0f);
	EXPECT_FLOAT_EQ(length3(Vector4(3.0f, 4.0f, 12.0f, 100.0f)), 13.0f);
	EXPECT_FLOAT_EQ(length4(Vector4(1.0f, 2.0f, 2.0f, 4.0f)), 5.0f);

	// Right-handed: x × y = z.
	EXPECT_EQ(cross(Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f)), Vector4(0.0f, 0.0f, 1.0f, 0.0f));
}

TEST(MathVector4, Normalize)
{
	// The three-lane length is 5; w keeps its 1 instead of becoming 0.2. The four-lane form below
	// scales w as well, 4 / 5 = 0.8.
	expectVector(normalize3(Vector4(3.0f, 0.0f, -4.0f, 1.0f)), Vector4(0.6f, 0.0f, -0.8f, 1.0f));
	expectVector(normalize4(Vector4(1.0f, 2.0f, 2.0f, 4.0f)), Vector4(0.2f, 0.4f, 0.4f, 0.8f));

	// A zero vector has no direction: it stays as it is rather than turning into NaN.
	EXPECT_EQ(normalize3(Vector4(0.0f, 0.0f, 0.0f, 1.0f)), Vector4(0.0f, 0.0f, 0.0f, 1.0f));
	EXPECT_EQ(normalize4(Vector4::zero()), Vector4::zero());
}

TEST(MathVector4, MinAndMaxAreLaneWise)
{
	const Vector4 a(1.0f, -2.0f, 3.0f, 0.0f);
	const Vector4 b(0.0f, 5.0f, 3.5f, -1.0f);
	EXPECT_EQ(min(a, b), Vector4(0.0f, -2.0f, 3.0f, -1.0f));
	EXPECT_EQ(max(a, b), Vector4(1.0f, 5.0f, 3.5f, 0.0f));
}

TEST(MathSimdScalar, FirstLaneDrivesComparisonAndConversion)
{
	const SimdScalar a(2.5f);
	// This form of initialisation compiles only while the conversion from float is implicit.
	const SimdScalar b = -4.0f;
	EXPECT_EQ(a.get(), 2.5f);
	EXPECT_EQ(float(b), -4.0f);
	EXPECT_EQ(SimdScalar().get(), 0.0f);

	EXPECT_TRUE(b < a);
	EXPECT_TRUE(a > 1.0f);
	EXPECT_TRUE(a <= 2.5f && a >= 2.5f && a == 2.5f);
	EXPECT_TRUE(a != b);

	EXPECT_EQ((a + b).get(), -1.5f);
	EXPECT_EQ((a - b).get(), 6.5f);
	EXPECT_EQ((a * b).get(), -10.0f);
	// -1.6 has no exact float, so equality needs the quotient rounded to the nearest one.
	EXPECT_EQ((b / a).get(), -1.6f);
	EXPECT_EQ((-a).get(), -2.5f);
	EXPECT_EQ(abs(b).get(), 4.0f);

	SimdScalar c = a;
	c *= 4.0f;
	c -= 1.0f;
	EXPECT_EQ(c.get(), 9.0f);
}

TEST(MathSimdScalar, ScalesEveryLaneOfAVector)
{
	// The replicated value reaches all four lanes when mixed with a vector.
	EXPECT_EQ(Vector4(1.0f, 2.0f, 3.0f, 4.0f) * SimdScalar(-0.5f), Vector4(-0.5f, -1.0f, -1.5f, -2.0f));
}

TEST(MathSmallTypes, Vector2AndColorHoldTheirFieldsInOrder)
{
	const Vector2 v(1.5f, -3.0f);
	EXPECT_EQ(v.x, 1.5f);
	EXPECT_EQ(v.y, -3.0f);
	EXPECT_EQ(Vector2(), Vector2(0.0f, 0.0f));
	EXPECT_NE(v, Vector2(1.5f, 3.0f));

	const ColorRgba8 c(10, 20, 30, 255);
	const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&c);
	EXPECT_EQ(bytes[0], 10);
	EXPECT_EQ(bytes[1], 20);
	EXPECT_EQ(bytes[2], 30);
	EXPECT_EQ(bytes[3], 255);
	EXPECT_NE(c, ColorRgba8(10, 20, 30, 0));
}

TEST(MathFloatFunctions, MatchReferenceValues)
{
	// Reference values from Python's math module (double precision), rounded to float;
	// so are the other constants of this test.
	struct Case { float x; float sine; float cosine; };
	const Case cases[] =
	{
		{ 0.0f, 0.0f, 1.0f },
		{ 0.5f, 0.479425539f, 0.877582562f },
		{ -2.0f, -0.909297427f, -0.416146837f },
		{ 100.0f, -0.506365641f, 0.862318872f },
	};
	for (const Case& c : cases)
	{
		EXPECT_NEAR(core::sinf(c.x), c.sine, 1e-7f) << c.x;
		EXPECT_NEAR(core::cosf(c.x), c.cosine, 1e-7f) << c.x;
	}

	EXPECT_FLOAT_EQ(core::acosf(1.0f), 0.0f);
	EXPECT_FLOAT_EQ(core::acosf(0.0f), 1.57079633f);
	EXPECT_FLOAT_EQ(core::acosf(-1.0f), 3.14159265f);
	EXPECT_FLOAT_EQ(core::acosf(0.25f), 1.31811607f);
	EXPECT_TRUE(std::isnan(core::acosf(1.5f)));

	EXPECT_EQ(core::floorf(2.75f), 2.0f);
	EXPECT_EQ(core::floorf(-2.25f), -3.0f);
	// Equality treats -0 and +0 as the same, so the sign of the zero is left open.
	EXPECT_EQ(core::floorf(-0.0f), 0.0f);
	// 2^24 - 1: above this range floats can no longer hold every integer, so adding a bias before
	// rounding could already change the value.
	EXPECT_EQ(core::floorf(16777215.0f), 16777215.0f);

	EXPECT_FLOAT_EQ(core::pow(2.0f, 10.0f), 1024.0f);
	EXPECT_FLOAT_EQ(core::pow(9.0f, 0.5f), 3.0f);
	EXPECT_FLOAT_EQ(core::pow(10.0f, -2.0f), 0.01f);
	EXPECT_FLOAT_EQ(core::pow(1.5f, 2.2f), 2.44006149f);
}
