/*
 * Checks two parts of the mesh code without a device: the isMeshVisible test of a box against a
 * frustum and the screen, and the transform history that MeshEntity keeps for drawing between
 * updates. The visibility tests pass matrices and planes in directly. The entity tests use a small
 * subclass and follow one order: set a transform, render once so that the history starts, set the
 * next transform, then read the previous or blended one. Rotation tests cover the spherical blend,
 * the linear one for close rotations, and the sign flip.
 */
#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include "Mesh/MeshCulling.h"
#include "Mesh/MeshEntity.h"
#include "World/Entity/EntityUpdate.h"

namespace korvane::mesh
{
namespace
{

// A mesh entity without a mesh, for the transform bookkeeping of the base.
class PlainMeshEntity : public MeshEntity
{
public:
	using MeshEntity::MeshEntity;

	Aabb getBoundingBox() const override { return Aabb(Vector4(-1, -1, -1, 0), Vector4(1, 1, 1, 0)); }

	// Clears the flag as a first draw would and ignores its arguments, which is why the tests can
	// pass null for both pointers.
	void render(world::WorldContext*, world::WorldRenderView*, float) override { m_first = false; }
};

Transform at(float x, float y, float z, const Quaternion& rotation = Quaternion::identity())
{
	return Transform(Vector4(x, y, z, 0.0f), rotation);
}

Matrix44 translationMatrix(float x, float y, float z)
{
	Matrix44 m = Matrix44::identity();
	// Row vectors keep the translation in the last row, with w = 1 so that the matrix stays
	// affine.
	m.setRow(3, Vector4(x, y, z, 1.0f));
	return m;
}

// Perspective projection for row vectors, D3D style: view-space z in [near, far] maps to [0, 1]
// and w becomes z, so anything at or behind the eye plane gets w <= 0.
Matrix44 perspective(float nearZ, float farZ)
{
	// For 1 to 100, q is 100/99. At z = 1 the result is q - q = 0; at z = 100 it is 99q = 100,
	// which divided by w = 100 gives 1.
	const float q = farZ / (farZ - nearZ);
	return Matrix44(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, q, 1), Vector4(0, 0, -q * nearZ, 0));
}

struct VisibilityCase
{
	const char* name;
	Vector4 center;
	float halfSize;
	bool visible;
};

// The view looks along +z; the frustum is a 90° square one from 1 to 100.
TEST(MeshVisibilityTest, CullsBoxesAgainstFrustumAndScreen)
{
	Frustum frustum;
	frustum.buildPerspective(float(M_PI) / 2.0f, 1.0f, 1.0f, 100.0f);
	const Matrix44 projection = perspective(1.0f, 100.0f);

	// At z = 10 the 90° frustum reaches from x = -10 to 10, so the box from -11 to -9 crosses the
	// left plane while the one from -51 to -49 is outside. The tiny box lies within the planes but
	// projects to a half size of about 0.00001, so it is rejected for its size on screen.
	const VisibilityCase cases[] = {
		{ "inside", Vector4(0, 0, 10, 0), 1.0f, true },
		{ "outside behind the far plane", Vector4(0, 0, 200, 0), 1.0f, false },
		{ "outside to the left", Vector4(-50, 0, 10, 0), 1.0f, false },
		{ "straddling the left plane", Vector4(-10, 0, 10, 0), 1.0f, true },
		{ "straddling the eye plane", Vector4(0, 0, 0.5f, 0), 1.0f, true },
		{ "far and tiny", Vector4(0, 0, 90, 0), 0.001f, false },
	};
	for (const VisibilityCase& c : cases)
	{
		const Aabb box(c.center - Vector4(c.halfSize, c.halfSize, c.halfSize, 0), c.center + Vector4(c.halfSize, c.halfSize, c.halfSize, 0));
		// No real distance is negative, so a visible box whose distance was never written fails
		// the check below.
		float distance = -1.0f;
		EXPECT_EQ(c.visible, isMeshVisible(box, frustum, Matrix44::identity(), projection, distance)) << c.name;
		if (c.visible)
		{
			// The view-space centre with w = 1 counts in the distance.
			const float z = c.center.z;
			// The "inside" case gives sqrt(0 + 100 + 1), about 10.05, rather than 10.
			const float expected = std::sqrt(c.center.x * c.center.x + z * z + 1.0f);
			EXPECT_NEAR(expected, distance, 1e-4f) << c.name;
		}
	}
}

TEST(MeshVisibilityTest, EmptyBoxIsNeverVisible)
{
	Frustum none;
	// Without planes the frustum rejects nothing, so the empty box alone must decide the result.
	none.planeCount = 0;
	float distance = 0.0f;
	EXPECT_FALSE(isMeshVisible(Aabb(), none, Matrix44::identity(), Matrix44::identity(), distance));
}

// With identity projection the projected x is the view-space x.
TEST(MeshVisibilityTest, ScreenEdgeIsInclusive)
{
	Frustum none;
	none.planeCount = 0;
	float distance = 0.0f;
	// The right side lies exactly on the screen edge at x = -1, which still counts as visible; the
	// next box stops 0.001 short of it.
	const Aabb box(Vector4(-2.0f, -0.5f, 0.0f, 0.0f), Vector4(-1.0f, 0.5f, 0.0f, 0.0f));
	EXPECT_TRUE(isMeshVisible(box, none, Matrix44::identity(), Matrix44::identity(), distance));
	const Aabb left(Vector4(-2.0f, -0.5f, 0.0f, 0.0f), Vector4(-1.001f, 0.5f, 0.0f, 0.0f));
	EXPECT_FALSE(isMeshVisible(left, none, Matrix44::identity(), Matrix44::identity(), distance));
	// Moved into view by the world-view matrix.
	EXPECT_TRUE(isMeshVisible(left, none, translationMatrix(1.5f, 0.0f, 0.0f), Matrix44::identity(), distance));
}

TEST(MeshEntityTest, PreviousTransformFollowsUntilFirstRender)
{
	Ref<PlainMeshEntity> entity = new PlainMeshEntity(at(1, 0, 0));
	// Before the first render there is no drawn position to blend from, so both calls carry the
	// previous transform along.
	entity->setTransform(at(2, 0, 0));
	entity->setTransform(at(3, 0, 0));
	EXPECT_EQ(at(3, 0, 0), entity->getTransformPrevious());

	// From here on setTransform leaves the previous transform alone: it stays at 3 while the
	// current one goes to 4.
	entity->render(nullptr, nullptr, 0.0f);
	entity->setTransform(at(4, 0, 0));
	EXPECT_EQ(at(3, 0, 0), entity->getTransformPrevious());

	const world::EntityUpdate update(1.0f / 60.0f);
	// The update closes the step by making the current transform the previous one.
	entity->update(&update);
	EXPECT_EQ(at(4, 0, 0), entity->getTransformPrevious());
}

TEST(MeshEntityTest, InterpolatesBetweenPreviousAndCurrent)
{
	const Quaternion q0 = Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), 0.0f);
	const Quaternion q1 = Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), float(M_PI) / 2.0f);
	Ref<PlainMeshEntity> entity = new PlainMeshEntity(at(0, 0, 0, q0));
	// Must come before setTransform; otherwise the previous transform would follow to q1 and leave
	// nothing to blend.
	entity->render(nullptr, nullptr, 0.0f);
	entity->setTransform(at(4, 0, 0, q1));

	EXPECT_EQ(at(0, 0, 0, q0), entity->getInterpolatedTransform(0.0f));
	const Transform end = entity->getInterpolatedTransform(1.0f);
	EXPECT_NEAR(4.0f, end.getTranslation().x, 1e-6f);
	EXPECT_NEAR(q1.y, end.getRotation().y, 1e-6f);
	EXPECT_NEAR(q1.w, end.getRotation().w, 1e-6f);

	// Halfway along a 90° turn: the 45° rotation, a spherical blend of unit length.
	const Transform half = entity->getInterpolatedTransform(0.5f);
	EXPECT_NEAR(2.0f, half.getTranslation().x, 1e-6f);
	// A quaternion holds half the angle, so 45° appears as sin and cos of π/8, about 0.383 and
	// 0.924.
	EXPECT_NEAR(std::sin(float(M_PI) / 8.0f), half.getRotation().y, 1e-6f);
	EXPECT_NEAR(std::cos(float(M_PI) / 8.0f), half.getRotation().w, 1e-6f);
}

TEST(MeshEntityTest, CloseRotationsBlendLinearlyWithoutRenormalising)
{
	const Quaternion q0 = Quaternion::fromAxisAngle(Vector4(0, 0, 1, 0), 0.0f);
	const Quaternion q1 = Quaternion::fromAxisAngle(Vector4(0, 0, 1, 0), 0.5f);
	// cos(0.25) = 0.9689: 1 - c < 0.05, so the weights are 1 - t and t.
	Ref<PlainMeshEntity> entity = new PlainMeshEntity(at(0, 0, 0, q0));
	entity->render(nullptr, nullptr, 0.0f);
	entity->setTransform(at(0, 0, 0, q1));
	const Quaternion r = entity->getInterpolatedTransform(0.5f).getRotation();
	// q0 is (0, 0, 0, 1), so z comes from q1 alone: about 0.124, with w about 0.984. The length is
	// then about 0.992, which the last check tells apart from a normalised result.
	EXPECT_NEAR(0.5f * q1.z, r.z, 1e-6f);
	EXPECT_NEAR(0.5f + 0.5f * q1.w, r.w, 1e-6f);
	EXPECT_LT(std::sqrt(r.z * r.z + r.w * r.w), 0.999f);
}

TEST(MeshEntityTest, NegativeDotTakesTheShortArc)
{
	const Quaternion q0 = Quaternion::fromAxisAngle(Vector4(0, 0, 1, 0), 0.2f);
	const Quaternion q1 = Quaternion::fromAxisAngle(Vector4(0, 0, 1, 0), 0.4f);
	// All four signs flipped still describe the same rotation, but the dot product with q1 becomes
	// -cos(0.1), about -0.995. Blending without flipping back would nearly cancel the two.
	const Quaternion negated(-q0.x, -q0.y, -q0.z, -q0.w);
	Ref<PlainMeshEntity> entity = new PlainMeshEntity(at(0, 0, 0, negated));
	entity->render(nullptr, nullptr, 0.0f);
	entity->setTransform(at(0, 0, 0, q1));
	const Quaternion r = entity->getInterpolatedTransform(0.5f).getRotation();
	// Linear blend of q0 (sign flipped back) and q1.
	EXPECT_NEAR(0.5f * (q0.z + q1.z), r.z, 1e-6f);
	EXPECT_NEAR(0.5f * (q0.w + q1.w), r.w, 1e-6f);
}

}
}
