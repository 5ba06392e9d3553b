/*
 * Checks quaternions against rotations computed independently, with one shared table feeding the
 * axis-angle, to-matrix and from-matrix tests. Each conversion starts from table data instead of
 * another conversion's output, so a failure points at one direction only. The later tests tie the
 * parts together: rotating a vector must agree with the matrix, with the inverse and with
 * products, where the right operand acts first. Components are ordered x, y, z, w, and very short
 * inputs are expected to give the identity instead of NaN.
 */
#include <cmath>
#include <gtest/gtest.h>
#include "Core/Math/Matrix44.h"
#include "Core/Math/Quaternion.h"

using namespace korvane;

// Four floats aligned for a single vector load, with no room for any other member.
static_assert(alignof(Quaternion) == 16 && sizeof(Quaternion) == 16);

namespace
{

// The float nearest to π is not π itself, so a half turn built from it has a w of about 4e-8
// instead of 0; the tolerances absorb this.
constexpr float c_pi = 3.14159265f;

// The w lane is left out, so callers check it themselves where it matters. The tolerance is
// absolute, and callers with longer vectors scale it by the length.
void expectVector3(const Vector4& actual, const Vector4& expected, float tolerance)
{
	EXPECT_NEAR(actual.x, expected.x, tolerance);
	EXPECT_NEAR(actual.y, expected.y, tolerance);
	EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// q and −q are the same rotation.
void expectSameRotation(const Quaternion& actual, const Quaternion& expected, float tolerance)
{
	// A negative dot product means the two lie on opposite sides of the 4D sphere, so the actual
	// value is flipped before comparing. A half turn returned as (−1, 0, 0, 0) thus matches (1, 0,
	// 0, 0).
	const float s = (actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w) < 0.0f ? -1.0f : 1.0f;
	EXPECT_NEAR(s * actual.x, expected.x, tolerance);
	EXPECT_NEAR(s * actual.y, expected.y, tolerance);
	EXPECT_NEAR(s * actual.z, expected.z, tolerance);
	EXPECT_NEAR(s * actual.w, expected.w, tolerance);
}

// Rotations and their matrices computed with Python in double precision: the quaternion from
// (sin(angle/2)·unit axis, cos(angle/2)), the matrix from Rodrigues' formula, transposed for row
// vectors (row i is the image of axis i).
struct RotationCase
{
	// The axis need not have unit length; (1, 2, 3) is used as it stands, so fromAxisAngle has to
	// normalise it.
	Vector4 axis;
	float angle;
	Quaternion q;
	// Only x, y and z carry the rotation. For 0.3 about x, row 1 is (0, cos 0.3, sin 0.3): the y
	// axis turns towards z.
	Vector4 rows[3];
};

// The order matters to one test, which takes entry 2 by index for its general axis. The angles
// near π are there because the matrix trace, with the corner element 1 included, equals 4w²: for w
// = 0.0003 that is 3.6e-7, too small to derive the other components from with accuracy.
const RotationCase c_rotations[] =
{
	{ { 1.0f, 0.0f, 0.0f, 0.0f }, 0.3f, { 0.149438132f, 0.0f, 0.0f, 0.988771078f },
	  { { 1.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.955336489f, 0.295520207f, 0.0f }, { 0.0f, -0.295520207f, 0.955336489f, 0.0f } } },
	{ { 0.0f, 1.0f, 0.0f, 0.0f }, -1.1f, { 0.0f, -0.522687229f, 0.0f, 0.852524522f },
	  { { 0.453596121f, 0.0f, 0.89120736f, 0.0f }, { 0.0f, 1.0f, 0.0f, 0.0f }, { -0.89120736f, 0.0f, 0.453596121f, 0.0f } } },
	{ { 1.0f, 2.0f, 3.0f, 0.0f }, 2.0f, { 0.22489258f, 0.449785161f, 0.674677741f, 0.540302306f },
	  { { -0.314993491f, 0.93136657f, -0.182579883f, 0.0f }, { -0.526753188f, -0.0115334547f, 0.849940032f, 0.0f }, { 0.789499956f, 0.363900113f, 0.494233273f, 0.0f } } },
	// Half turns: the trace vanishes and each of the three diagonal branches is taken.
	{ { 1.0f, 0.0f, 0.0f, 0.0f }, c_pi, { 1.0f, 0.0f, 0.0f, 0.0f },
	  { { 1.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, -1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, -1.0f, 0.0f } } },
	{ { 0.0f, 1.0f, 0.0f, 0.0f }, c_pi, { 0.0f, 1.0f, 0.0f, 0.0f },
	  { { -1.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, -1.0f, 0.0f } } },
	{ { 0.0f, 0.0f, 1.0f, 0.0f }, c_pi, { 0.0f, 0.0f, 1.0f, 0.0f },
	  { { -1.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, -1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 1.0f, 0.0f } } },
	{ { 1.0f, 1.0f, 0.0f, 0.0f }, c_pi, { 0.707106781f, 0.707106781f, 0.0f, 0.0f },
	  { { 0.0f, 1.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, -1.0f, 0.0f } } },
	// Nearly half turns: a small trace.
	{ { 0.0f, 1.0f, 1.0f, 0.0f }, 3.1f, { 0.0f, 0.706953879f, 0.706953879f, 0.0207948278f },
	  { { -0.99913515f, 0.0294019684f, -0.0294019684f, 0.0f }, { -0.0294019684f, 0.000432424863f, 0.999567575f, 0.0f }, { 0.0294019684f, 0.999567575f, 0.000432424863f, 0.0f } } },
	{ { -2.0f, 1.0f, 0.5f, 0.0f }, 2.9f, { -0.866510938f, 0.433255469f, 0.216627735f, 0.120502769f },
	  { { 0.530724246f, -0.698632722f, -0.479837571f, 0.0f }, { -0.80304969f, -0.595537562f, -0.021123634f, 0.0f }, { -0.271003635f, 0.396544237f, -0.877103014f, 0.0f } } },
	// Within a hair of a half turn about general axes (w = 0.0003, trace 3.6e-7): the diagonal
	// branches with every component, w included, taken from off-diagonal elements.
	{ { 3.0f, 1.0f, 2.0f, 0.0f }, 3.14099265f, { 0.80178369f, 0.26726123f, 0.53452246f, 0.0003f },
	  { { 0.28571435f, 0.428892103f, 0.856982423f, 0.0f }, { 0.428250677f, -0.85714269f, 0.28619533f, 0.0f }, { 0.857303137f, 0.28523319f, -0.4285713f, 0.0f } } },
	{ { 1.0f, 3.0f, 2.0f, 0.0f }, 3.14099265f, { 0.26726123f, 0.80178369f, 0.53452246f, 0.0003f },
	  { { -0.85714269f, 0.428892103f, 0.28523319f, 0.0f }, { 0.428250677f, 0.28571435f, 0.857303137f, 0.0f }, { 0.28619533f, 0.856982423f, -0.4285713f, 0.0f } } },
	{ { 1.0f, 2.0f, 3.0f, 0.0f }, 3.14099265f, { 0.26726123f, 0.53452246f, 0.80178369f, 0.0003f },
	  { { -0.85714269f, 0.28619533f, 0.428250677f, 0.0f }, { 0.28523319f, -0.4285713f, 0.857303137f, 0.0f }, { 0.428892103f, 0.856982423f, 0.28571435f, 0.0f } } },
	{ { 1.0f, 2.0f, 3.0f, 0.0f }, c_pi, { 0.267261242f, 0.534522484f, 0.801783726f, 0.0f },
	  { { -0.857142857f, 0.285714286f, 0.428571429f, 0.0f }, { 0.285714286f, -0.428571429f, 0.857142857f, 0.0f }, { 0.428571429f, 0.857142857f, 0.285714286f, 0.0f } } },
	{ { 0.0f, 0.0f, 1.0f, 0.0f }, 0.0f, { 0.0f, 0.0f, 0.0f, 1.0f },
	  { { 1.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 1.0f, 0.0f } } },
};

}

TEST(MathQuaternion, DefaultIsIdentity)
{
	EXPECT_EQ(Quaternion(), Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
	EXPECT_EQ(Quaternion::identity(), Quaternion());
	const Vector4 v(1.0f, -2.0f, 3.0f, 1.0f);
	// Equality is demanded in all four lanes, so the identity must add no rounding and must keep w
	// at 1.
	EXPECT_EQ(Quaternion().rotate(v), v);
}

TEST(MathQuaternion, HamiltonProductMatchesReference)
{
	// Reference through the left-multiplication matrix of the first operand (Python).
	EXPECT_EQ(Quaternion(1, 2, 3, 4) * Quaternion(5, -6, 7, 8), Quaternion(60, 0, 36, 18));
	// The w component is 0.25 · (−3) − (0.5 · (−1) + 0 · 2 + (−0.5) · 0.5) = −0.75 + 0.75 = 0. All
	// the terms are exact in binary, so equality is a fair demand.
	EXPECT_EQ(Quaternion(0.5f, 0, -0.5f, 0.25f) * Quaternion(-1, 2, 0.5f, -3), Quaternion(-0.75f, 0.75f, 2.625f, 0.0f));

	// i·j = k, j·i = −k.
	EXPECT_EQ(Quaternion(1, 0, 0, 0) * Quaternion(0, 1, 0, 0), Quaternion(0, 0, 1, 0));
	// Swapping the operands flips the sign of the cross product, which pins down the operand
	// order.
	EXPECT_EQ(Quaternion(0, 1, 0, 0) * Quaternion(1, 0, 0, 0), Quaternion(0, 0, -1, 0));
}

TEST(MathQuaternion, AxisAngleMatchesReference)
{
	for (const RotationCase& c : c_rotations)
	{
		SCOPED_TRACE(c.angle);
		expectSameRotation(Quaternion::fromAxisAngle(c.axis, c.angle), c.q, 1e-6f);
	}

	// A zero axis has no rotation.
	EXPECT_EQ(Quaternion::fromAxisAngle(Vector4::zero(), 1.0f), Quaternion::identity());
}

TEST(MathQuaternion, ToMatrixMatchesReference)
{
	for (const RotationCase& c : c_rotations)
	{
		SCOPED_TRACE(c.angle);
		// The quaternion comes straight from the table, so an error in fromAxisAngle cannot show
		// up here.
		const Matrix44 m = c.q.toMatrix44();
		for (int r = 0; r < 3; ++r)
		{
			expectVector3(m.getRow(r), c.rows[r], 2e-6f);
			// A rotation leaves the fourth column clear, so a direction with w = 0 keeps that w
			// and a point keeps w = 1.
			EXPECT_EQ(m(r, 3), 0.0f);
		}
		EXPECT_EQ(m.getRow(3), Vector4(0.0f, 0.0f, 0.0f, 1.0f));
	}
}

TEST(MathQuaternion, FromMatrixMatchesReference)
{
	for (const RotationCase& c : c_rotations)
	{
		SCOPED_TRACE(c.angle);
		const Matrix44 m(c.rows[0], c.rows[1], c.rows[2], Vector4(0.0f, 0.0f, 0.0f, 1.0f));
		const Quaternion q = Quaternion::fromMatrix(m);
		// A matrix cannot tell q from −q, so either sign is accepted.
		expectSameRotation(q, c.q, 2e-6f);
		// Unit length is checked separately and more tightly, since rotate and inverse rely on it.
		EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
	}
}

TEST(MathQuaternion, FromMatrixOfDegenerateMatrixIsIdentity)
{
	// A zero matrix gives a zero-length candidate; it must not turn into NaN.
	const Matrix44 zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
	EXPECT_EQ(Quaternion::fromMatrix(zero), Quaternion::identity());
}

TEST(MathQuaternion, FromMatrixIgnoresTranslation)
{
	// Entry 2 turns by 2 radians about (1, 2, 3), so no component is 0 and a stray read from the
	// translation row would show.
	const RotationCase& c = c_rotations[2];
	const Matrix44 m(c.rows[0], c.rows[1], c.rows[2], Vector4(5.0f, -6.0f, 7.0f, 1.0f));
	expectSameRotation(Quaternion::fromMatrix(m), c.q, 2e-6f);
}

TEST(MathQuaternion, RotateMatchesRodrigues)
{
	// Rodrigues' rotation formula in Python, double precision.
	struct Case { Vector4 axis; float angle; Vector4 v; Vector4 rotated; };
	// The second case turns by a third of a circle about the diagonal, which cycles the axes and
	// sends x exactly to y. The last one has w = 1 to cover a point as well as directions.
	const Case cases[] =
	{
		{ { 0.0f, 0.0f, 1.0f, 0.0f }, 1.57079633f, { 1.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f, 0.0f } },
		{ { 1.0f, 1.0f, 1.0f, 0.0f }, 2.0943951f, { 1.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f, 0.0f } },
		{ { 3.0f, -1.0f, 2.0f, 0.0f }, 0.7f, { 0.5f, -2.0f, 4.0f, 0.0f }, { 0.961917132f, -3.61676833f, 2.49874014f, 0.0f } },
		{ { 0.0f, 1.0f, 0.0f, 0.0f }, -2.5f, { 1.0f, 2.0f, 3.0f, 1.0f }, { -2.59656005f, 2.0f, -1.8049587f, 1.0f } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.angle);
		const Quaternion q = Quaternion::fromAxisAngle(c.axis, c.angle);
		const Vector4 r = q.rotate(c.v);
		// The error grows with the length of the vector, so the tolerance does too: (0.5, −2, 4)
		// has length 4.5 and is allowed 9e-6. Vectors shorter than 1 keep the plain 2e-6.
		expectVector3(r, c.rotated, 2e-6f * std::fmax(1.0f, length3(c.v)));
		// w is carried through: points stay points, directions stay directions.
		EXPECT_EQ(r.w, c.v.w);
		// The inverse turns it back.
		expectVector3(q.inverse().rotate(r), c.v, 4e-6f * std::fmax(1.0f, length3(c.v)));
		// Rotating agrees with the row-vector matrix.
		expectVector3(c.v.asDirection() * q.toMatrix44(), r, 4e-6f * std::fmax(1.0f, length3(c.v)));
	}
}

TEST(MathQuaternion, ProductRotatesByRightOperandFirst)
{
	// Expected: R1(R2·v) with both rotations from Rodrigues' formula (Python).
	struct Case { Vector4 axis1; float angle1; Vector4 axis2; float angle2; Vector4 v; Vector4 rotated; };
	// The two axes of a case are never parallel, because rotations about the same axis commute and
	// would hide a wrong order.
	const Case cases[] =
	{
		{ { 1.0f, 0.0f, 0.0f, 0.0f }, 0.5f, { 0.0f, 1.0f, 0.0f, 0.0f }, 1.2f, { 1.0f, 2.0f, 3.0f, 0.0f }, { 3.15847501f, 1.68083778f, 1.09490637f, 0.0f } },
		{ { 1.0f, 2.0f, 3.0f, 0.0f }, -0.8f, { 3.0f, 0.0f, -1.0f, 0.0f }, 2.2f, { -1.0f, 0.5f, 2.0f, 0.0f }, { -2.16998147f, -0.34540825f, -0.649517929f, 0.0f } },
	};
	for (const Case& c : cases)
	{
		const Quaternion q1 = Quaternion::fromAxisAngle(c.axis1, c.angle1);
		const Quaternion q2 = Quaternion::fromAxisAngle(c.axis2, c.angle2);
		// The combined quaternion and the nested calls are each compared with the same reference,
		// so an error in the product can be told from one in rotate.
		expectVector3((q1 * q2).rotate(c.v), c.rotated, 1e-5f);
		expectVector3(q1.rotate(q2.rotate(c.v)), c.rotated, 1e-5f);
	}
}

TEST(MathQuaternion, FromRotationVector)
{
	// Angle |v| about v / |v|: the same as the axis-angle form.
	const Vector4 v(0.3f, -0.4f, 1.2f, 0.0f);
	// The length of v is √(0.09 + 0.16 + 1.44) = 1.3, which serves as the angle. The same v is
	// passed as the axis, since only its direction counts there.
	expectSameRotation(Quaternion::fromRotationVector(v), Quaternion::fromAxisAngle(v, 1.3f), 1e-6f);
	// A length of π/2 along y is a quarter turn, so y and w are both the sine and cosine of 45°.
	expectSameRotation(Quaternion::fromRotationVector(Vector4(0.0f, c_pi / 2.0f, 0.0f, 0.0f)), Quaternion(0.0f, 0.707106781f, 0.0f, 0.707106781f), 1e-6f);

	// Below the threshold the direction is meaningless: identity.
	EXPECT_EQ(Quaternion::fromRotationVector(Vector4(5e-7f, 0.0f, 0.0f, 0.0f)), Quaternion::identity());
	EXPECT_EQ(Quaternion::fromRotationVector(Vector4::zero()), Quaternion::identity());
	// Together with the 5e-7 case this places the threshold between 5e-7 and 2e-6. The half angle
	// is 1e-6 and w rounds to 1, so x alone sets the result apart from the identity.
	EXPECT_NE(Quaternion::fromRotationVector(Vector4(2e-6f, 0.0f, 0.0f, 0.0f)), Quaternion::identity());
}

TEST(MathQuaternion, ConjugateAndNormalize)
{
	const Quaternion q(1.0f, -2.0f, 3.0f, 4.0f);
	EXPECT_EQ(q.conjugate(), Quaternion(-1.0f, 2.0f, -3.0f, 4.0f));
	// No division by the squared length takes place: q has a squared length of 30 and still gives
	// its plain conjugate. Callers therefore need a unit quaternion for inverse to undo a
	// rotation.
	EXPECT_EQ(q.inverse(), q.conjugate());

	// The length is √(9 + 16) = 5, so 3 and 4 become 0.6 and 0.8.
	const Quaternion n = Quaternion(0.0f, 3.0f, 0.0f, 4.0f).normalized();
	EXPECT_FLOAT_EQ(n.y, 0.6f);
	EXPECT_FLOAT_EQ(n.w, 0.8f);
	// A length of 1e-7 is too short to give a meaningful direction, so the identity is returned
	// instead of a scaled-up value.
	EXPECT_EQ(Quaternion(1e-7f, 0.0f, 0.0f, 0.0f).normalized(), Quaternion::identity());

	// A unit quaternion times its conjugate is the identity.
	const Quaternion u = Quaternion::fromAxisAngle(Vector4(1.0f, 2.0f, 3.0f, 0.0f), 0.9f);
	// The vector part cancels and w becomes the squared length, which is 1 for u.
	const Quaternion p = u * u.conjugate();
	EXPECT_NEAR(p.w, 1.0f, 1e-6f);
	EXPECT_NEAR(p.x, 0.0f, 1e-6f);
	EXPECT_NEAR(p.y, 0.0f, 1e-6f);
	EXPECT_NEAR(p.z, 0.0f, 1e-6f);
}
