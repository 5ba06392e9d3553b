/*
 * Checks a rigid transform made of a rotation followed by a translation. Two fixed transforms and
 * one point are shared by the tests, which compare application, composition, inversion and matrix
 * conversion with reference values and then with each other. Transforms compose with the right
 * operand acting first, whereas their row-vector matrices compose in the opposite order.
 */
#include <gtest/gtest.h>
#include "Core/Math/Matrix44.h"
#include "Core/Math/Transform.h"

using namespace korvane;

// One 16-byte translation vector and one 16-byte quaternion, with nothing left for padding.
static_assert(alignof(Transform) == 16 && sizeof(Transform) == 32);

namespace
{

// The tolerance is absolute here, and w is compared too, so a point that turned into a direction
// would fail.
void expectVector(const Vector4& actual, const Vector4& expected, float tolerance)
{
	for (int i = 0; i < 4; ++i)
		EXPECT_NEAR(actual[i], expected[i], tolerance) << "lane " << i;
}

// A = translation (1, −2, 3), rotation 0.9 about (1, 1, 0); B = translation (−4, 0.5, 2),
// rotation −1.7 about (0, 2, 1). Expected values computed in Python by rotating with
// Rodrigues' formula and translating, in double precision.
const Transform& transformA()
{
	// Built on the first call, so it does not depend on the initialisation order of globals in
	// other source files.
	static const Transform s_a(Vector4(1.0f, -2.0f, 3.0f, 0.0f), Quaternion::fromAxisAngle(Vector4(1.0f, 1.0f, 0.0f, 0.0f), 0.9f));
	return s_a;
}

const Transform& transformB()
{
	static const Transform s_b(Vector4(-4.0f, 0.5f, 2.0f, 0.0f), Quaternion::fromAxisAngle(Vector4(0.0f, 2.0f, 1.0f, 0.0f), -1.7f));
	return s_b;
}

// With w = 1 this is a point; tests that need a direction take asDirection() of it.
const Vector4 c_p(0.25f, 3.0f, -1.5f, 1.0f);

}

TEST(MathTransform, IdentityAndConstructionClearTranslationW)
{
	EXPECT_EQ(Transform(), Transform::identity());
	EXPECT_EQ(Transform::identity().getTranslation(), Vector4::zero());
	EXPECT_EQ(Transform::identity().getRotation(), Quaternion::identity());
	EXPECT_EQ(Transform::identity() * c_p, c_p);

	// The constructor must drop the w of 1 passed here, otherwise adding the translation to a
	// point would raise its w to 2.
	const Transform t(Vector4(1.0f, 2.0f, 3.0f, 1.0f), Quaternion::identity());
	EXPECT_EQ(t.getTranslation(), Vector4(1.0f, 2.0f, 3.0f, 0.0f));
}

TEST(MathTransform, AppliesToPointsAndDirections)
{
	expectVector(transformA() * c_p, Vector4(0.939442639f, 1.31055736f, 3.59079841f, 1.0f), 2e-6f);
	// The results for the point and the direction differ by exactly the translation (1, −2, 3), as
	// in 0.9394 − (−0.0606) = 1.
	expectVector(transformA() * c_p.asDirection(), Vector4(-0.0605573609f, 3.31055736f, 0.590798414f, 0.0f), 2e-6f);
	expectVector(transformA().rotate(c_p.asDirection()), Vector4(-0.0605573609f, 3.31055736f, 0.590798414f, 0.0f), 2e-6f);
}

TEST(MathTransform, ProductAppliesRightOperandFirst)
{
	const Transform ab = transformA() * transformB();
	expectVector(ab * c_p, Vector4(2.17346677f, -2.51024687f, 7.01918894f, 1.0f), 4e-6f);
	// Applying B and then A step by step must land on the same point as the product.
	expectVector(ab * c_p, transformA() * (transformB() * c_p), 4e-6f);
	EXPECT_EQ(ab.getTranslation().w, 0.0f);
	EXPECT_EQ(transformA() * Transform::identity(), transformA());
}

TEST(MathTransform, InverseUndoesTheTransform)
{
	const Transform inverse = transformA().inverse();
	expectVector(inverse * c_p, Vector4(2.8304023f, 1.4195977f, -5.98214553f, 1.0f), 4e-6f);
	expectVector(inverse * (transformA() * c_p), c_p, 4e-6f);

	const Transform round = transformA() * inverse;
	expectVector(round.getTranslation(), Vector4::zero(), 2e-6f);
	// For a unit quaternion, w near 1 leaves x, y and z near 0, so this one check covers the whole
	// rotation.
	EXPECT_NEAR(round.getRotation().w, 1.0f, 1e-6f);
}

TEST(MathTransform, ToMatrixMatchesReference)
{
	// Rows 0 to 2 the rotation for row vectors, row 3 the translation (Python, Rodrigues).
	const Matrix44 expected(
		0.810804984f, 0.189195016f, -0.55389577f, 0.0f,
		0.189195016f, 0.810804984f, 0.55389577f, 0.0f,
		0.55389577f, -0.55389577f, 0.621609968f, 0.0f,
		1.0f, -2.0f, 3.0f, 1.0f
	);
	const Matrix44 m = transformA().toMatrix44();
	for (int r = 0; r < 4; ++r)
		expectVector(m.getRow(r), expected.getRow(r), 2e-6f);

	// The matrix and the transform agree on points, and on composition order.
	expectVector(c_p * m, transformA() * c_p, 4e-6f);
	// Row vectors meet the leftmost matrix first, so B stands on the left here although it stands
	// on the right in the transform product.
	const Matrix44 ab = transformB().toMatrix44() * transformA().toMatrix44();
	expectVector(c_p * ab, (transformA() * transformB()) * c_p, 1e-5f);
	expectVector((transformA() * transformB()).toMatrix44().getRow(3), ab.getRow(3), 1e-5f);
}
