#include <cmath>
#include <limits>
#include <numbers>
#include <gtest/gtest.h>
#include "Common/VectorChecks.h"
#include "Spray/Modifiers/DragModifier.h"
#include "Spray/Modifiers/GravityModifier.h"
#include "Spray/Modifiers/IntegrateModifier.h"
#include "Spray/Modifiers/PlaneCollisionModifier.h"
#include "Spray/Modifiers/SizeModifier.h"
#include "Spray/Modifiers/VortexModifier.h"
#include "SprayTestSupport.h"

namespace korvane::spray::test
{
namespace
{

using korvane::test::expectNear;
using korvane::test::translation;

//! The particle after one update of the modifier over the whole array.
Point modified(const Modifier& modifier, const Point& point, float deltaTime = 0.5f, const Transform& transform = Transform::identity())
{
	AlignedArray<Point> points = pointsOf({ point });
	modifier.update(SimdScalar(deltaTime), transform, points, 0, 1);
	return points[0];
}

}

TEST(ModifierTest, GravityAcceleratesByTheInverseMass)
{
	Point point = particle(Vector4(0, 0, 0, 1), Vector4(1, 0, 0, 0));
	point.inverseMass = 0.5f;
	expectNear(Vector4(1, -2.4525f, 0, 0), modified(GravityModifier(Vector4(0, -9.81f, 0, 0), true), point).velocity);

	// Turned with an entity upside down (half a turn about x), the gravity pushes up.
	const Transform upsideDown(Vector4(5, 5, 5, 0), Quaternion::fromAxisAngle(Vector4(1, 0, 0, 0), std::numbers::pi_v<float>));
	expectNear(Vector4(1, 2.4525f, 0, 0), modified(GravityModifier(Vector4(0, -9.81f, 0, 0), false), point, 0.5f, upsideDown).velocity);
	expectNear(Vector4(1, -2.4525f, 0, 0), modified(GravityModifier(Vector4(0, -9.81f, 0, 0), true), point, 0.5f, upsideDown).velocity);
}

TEST(ModifierTest, SizeGrowsAtItsRate)
{
	EXPECT_FLOAT_EQ(1.5f, modified(SizeModifier(1.0f), particle(Vector4(0, 0, 0, 1))).size);
	EXPECT_FLOAT_EQ(0.0f, modified(SizeModifier(-2.0f), particle(Vector4(0, 0, 0, 1))).size);
}

TEST(ModifierTest, PlaneCollisionBouncesParticlesMovingDownWithinTheirSize)
{
	const PlaneCollisionModifier bounce(0.5f);
	// At height 0.5 with size 1, moving down: reflected and scaled by the restitution.
	expectNear(Vector4(0, 1, 0, 0), modified(bounce, particle(Vector4(0, 0.5f, 0, 1), Vector4(0, -2, 0, 0), 1.0f)).velocity);
	expectNear(Vector4(3, 1, 0, 0), modified(bounce, particle(Vector4(0, 0.5f, 0, 1), Vector4(6, -2, 0, 0), 1.0f)).velocity);
	// Moving up, or above its size: untouched; the position is never corrected.
	expectNear(Vector4(0, 2, 0, 0), modified(bounce, particle(Vector4(0, 0.5f, 0, 1), Vector4(0, 2, 0, 0), 1.0f)).velocity);
	expectNear(Vector4(0, -2, 0, 0), modified(bounce, particle(Vector4(0, 1.5f, 0, 1), Vector4(0, -2, 0, 0), 1.0f)).velocity);
	expectNear(Vector4(0, -0.25f, 0, 1), modified(bounce, particle(Vector4(0, -0.25f, 0, 1), Vector4(0, -2, 0, 0), 1.0f)).position);
}

TEST(ModifierTest, DragSlowsMotionAndSpinWithoutClamping)
{
	Point point = particle(Vector4(0, 0, 0, 1), Vector4(4, 0, -2, 0));
	point.angularVelocity = 2.0f;
	const Point slowed = modified(DragModifier(0.5f, 1.0f), point);
	expectNear(Vector4(3, 0, -1.5f, 0), slowed.velocity);
	EXPECT_FLOAT_EQ(1.0f, slowed.angularVelocity);
	// linearDrag × dt = 1.5: the velocity turns round.
	expectNear(Vector4(-2, 0, 1, 0), modified(DragModifier(3.0f, 0.0f), point).velocity);
}

TEST(ModifierTest, IntegrateMovesAndTurnsByTheScaledStep)
{
	Point point = particle(Vector4(1, 1, 1, 1), Vector4(2, 0, 4, 0));
	point.angularVelocity = 1.0f;
	point.inverseMass = 0.5f;
	const struct
	{
		float timeScale;
		Vector4 position;
		float orientation;
	} cases[] = { { 0.0f, Vector4(1, 1, 1, 1), 0.0f }, { 1.0f, Vector4(1.5f, 1, 2, 1), 0.5f }, { 2.0f, Vector4(2, 1, 3, 1), 1.0f } };
	for (const auto& c : cases)
	{
		const Point moved = modified(IntegrateModifier(c.timeScale), point);
		expectNear(c.position, moved.position);
		EXPECT_FLOAT_EQ(c.orientation, moved.orientation) << c.timeScale;
	}
}

TEST(ModifierTest, VortexTurnsAroundTheAxisThroughTheEntityAndPushesRadially)
{
	// Axis y through (10, 0, 0); the particle 2 out along x and 3 up.
	const Transform placed = translation(10, 0, 0);
	const VortexModifier vortex(Vector4(0, 1, 0, 0), 4.0f, 1.0f, 1.0f, 0.5f, true);
	const Point moved = modified(vortex, particle(Vector4(12, 3, 0, 1)), 0.5f, placed);
	// r = (1, 0, 0) at distance 2; t = y × r = (0, 0, -1); change = 4·t + ((2 - 1)·0.5 + 1)·r.
	expectNear(Vector4(0.75f, 0, -2, 0), moved.velocity);

	// Not world: the axis turns with the entity (x turned a quarter about z gives y).
	const Transform turned(Vector4(10, 0, 0, 0), Quaternion::fromAxisAngle(Vector4(0, 0, 1, 0), std::numbers::pi_v<float> / 2.0f));
	const VortexModifier local(Vector4(1, 0, 0, 0), 4.0f, 1.0f, 1.0f, 0.5f, false);
	expectNear(Vector4(0.75f, 0, -2, 0), modified(local, particle(Vector4(12, 3, 0, 1)), 0.5f, turned).velocity);

	// On the axis there is no radial direction: nothing changes, nothing becomes NaN.
	const Point onAxis = modified(vortex, particle(Vector4(10, 7, 0, 1), Vector4(1, 2, 3, 0)), 0.5f, placed);
	expectNear(Vector4(1, 2, 3, 0), onAxis.velocity);
}

TEST(ModifierTest, EmptyRangesChangeNothing)
{
	const Point point = particle(Vector4(1, 2, 3, 1), Vector4(1, 1, 1, 0));
	const Ref<Modifier> modifiers[] = { new GravityModifier(Vector4(0, -1, 0, 0), true), new SizeModifier(1.0f), new PlaneCollisionModifier(1.0f),
		new DragModifier(1.0f, 1.0f), new IntegrateModifier(1.0f), new VortexModifier(Vector4(0, 1, 0, 0), 1, 1, 1, 1, true) };
	for (const Ref<Modifier>& modifier : modifiers)
	{
		AlignedArray<Point> points = pointsOf({ point, point });
		modifier->update(SimdScalar(0.5f), Transform::identity(), points, 1, 1);
		modifier->update(SimdScalar(0.5f), Transform::identity(), points, 2, 0);
		EXPECT_TRUE(bitwiseEqual(point, points[0])) << modifier->getTypeInfo().getName();
		EXPECT_TRUE(bitwiseEqual(point, points[1])) << modifier->getTypeInfo().getName();
	}
}

}
