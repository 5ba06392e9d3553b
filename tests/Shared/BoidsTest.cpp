/*
 * Tests a flock of boids: its spawn, its flight, its limits and the storing of its description.
 * flockData() describes a flock, createEntity() makes it, with visuals when a builder is passed,
 * and updates() steps it; the tests then read boids and visuals back. The spawn starts from a
 * fixed seed, so two flocks made from equal data can be compared byte for byte. Builders are used
 * between begin() and end().
 */
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include "Common/RoundTrip.h"
#include "Core/Math/Random.h"
#include "Shared/Entity/BoidsEntity.h"
#include "Shared/Entity/BoidsEntityData.h"
#include "Shared/GameTypes.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/NullEntityData.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"
#include "PlayerTestSupport.h"

namespace game::test
{
namespace
{

// Includes w, so a NaN or infinity in any component is noticed.
bool finite(const Vector4& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

//! A builder that makes box meshes, the boid visuals of these tests.
Ref<world::EntityBuilder> boxBuilder()
{
	Ref<world::EntityBuilder> builder = new world::EntityBuilder();
	builder->addFactory(new BoxMeshFactory());
	return builder;
}

//! The flock made with box visuals, inside a build as the level's loader makes it.
Ref<BoidsEntity> withBoxes(const BoidsEntityData* data)
{
	Ref<world::EntityBuilder> builder = boxBuilder();
	builder->begin(nullptr);
	Ref<BoidsEntity> boids = data->createEntity(builder);
	builder->end();
	return boids;
}

// A flock with every force switched on, from which tests change the fields they care about. The
// round trip test repeats these values as literals, so a change here has to be made there too.
Ref<BoidsEntityData> flockData(uint32_t count)
{
	Ref<BoidsEntityData> data = new BoidsEntityData();
	Ref<BoxMeshEntityData> visual = new BoxMeshEntityData();
	visual->composite = false;
	data->m_boidEntityData = visual;
	data->m_boidCount = count;
	// Half-axes of the spawn ellipsoid: the spawn test divides by their squares, 4, 1 and 9.
	data->m_spawnPositionDiagonal = Vector4(2.0f, 1.0f, 3.0f, 0.0f);
	data->m_spawnVelocityDiagonal = Vector4(1.0f, 0.5f, 1.0f, 0.0f);
	data->m_followForce = 0.01f;
	data->m_repelDistance = 0.8f;
	data->m_repelForce = 0.05f;
	data->m_matchVelocityStrength = 0.02f;
	data->m_centerForce = 0.005f;
	data->m_maxVelocity = 2.0f;
	// Moved and turned, so that a spawn which ignored the flock's transform would not match.
	data->setTransform(Transform(Vector4(5.0f, 1.0f, -2.0f, 0.0f), Quaternion::fromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), 0.5f)));
	return data;
}

void updates(BoidsEntity* boids, int32_t count, float deltaTime = 1.0f / 60.0f)
{
	const world::EntityUpdate update(deltaTime);
	for (int32_t i = 0; i < count; ++i)
		boids->update(&update);
}

}

// Repeats the spawn's random draws outside the entity and compares the results exactly.
TEST(BoidsTest, TheFlockSpawnsOnItsEllipsoidFromTheFixedSeed)
{
	Ref<BoidsEntityData> data = flockData(5);
	Ref<world::EntityBuilder> builder = boxBuilder();
	builder->begin(nullptr);
	Ref<BoidsEntity> boids = data->createEntity(builder);
	builder->end();
	ASSERT_TRUE(boids);
	ASSERT_EQ(5u, boids->getBoids().size());

	// The spawn draws two unit vectors per boid from a generator seeded with 5489.
	Random random(5489);
	const Transform& transform = data->getTransform();
	for (const BoidsEntity::Boid& boid : boids->getBoids())
	{
		// The order of draws matters: position first, then velocity, for one boid after another.
		// An extra or swapped draw would shift all values after it.
		const Vector4 d1 = random.nextUnitVector();
		const Vector4 d2 = random.nextUnitVector();
		// The position goes through the flock's transform, while the velocity is scaled but not
		// turned with it.
		EXPECT_EQ((transform * (d1 * data->m_spawnPositionDiagonal).asPoint()).asPoint(), boid.position);
		EXPECT_EQ((d2 * data->m_spawnVelocityDiagonal).asDirection(), boid.velocity);
		// On the ellipsoid's surface in the flock's own space.
		const Vector4 local = transform.inverse() * boid.position;
		// Undoing the transform gives the unit vector times (2, 1, 3), so the scaled squares add
		// up to 1; the tolerance covers rounding in the inverse.
		EXPECT_NEAR(1.0f, std::sqrt(local.x * local.x / 4.0f + local.y * local.y + local.z * local.z / 9.0f), 1e-5f);
	}
	for (world::SpatialEntity* entity : boids->getBoidEntities())
		EXPECT_TRUE(checkedCast<BoxMeshEntity>(entity));
}

TEST(BoidsTest, TheSameDataFliesTheSameWayEveryRun)
{
	Ref<world::EntityBuilder> builder = boxBuilder();
	builder->begin(nullptr);
	// Both flocks come from separate but equal data. The second matches the first because its
	// spawn starts the generator anew.
	Ref<BoidsEntity> first = flockData(12)->createEntity(builder);
	Ref<BoidsEntity> second = flockData(12)->createEntity(builder);
	builder->end();
	// 300 steps of 1/60 s are five seconds of flight, enough for a small difference to grow.
	updates(first, 300);
	updates(second, 300);
	// Compares bits, which is stricter than ==: even 0.0 and -0.0 would differ.
	EXPECT_EQ(0, std::memcmp(first->getBoids().begin(), second->getBoids().begin(), 12 * sizeof(BoidsEntity::Boid)));

	// Each visual sits at its boid, facing along its velocity, and was updated every step.
	for (uint32_t i = 0; i < 12; ++i)
	{
		const BoidsEntity::Boid& boid = first->getBoids()[i];
		BoxMeshEntity* visual = checkedCast<BoxMeshEntity>(first->getBoidEntities()[i]);
		ASSERT_TRUE(visual);
		EXPECT_EQ(300, visual->updates);
		Transform placed;
		ASSERT_TRUE(visual->getTransform(placed));
		// The translation has w = 0 and the boid's position has w = 1, so the position is
		// converted before comparing.
		EXPECT_EQ(boid.position.asDirection(), placed.getTranslation());
		const Vector4 forward = placed.rotate(Vector4(0.0f, 0.0f, 1.0f, 0.0f));
		const Vector4 direction = normalize3(boid.velocity);
		// Two unit vectors have a dot product of 1 when they point the same way, so local +Z is
		// the visual's front.
		EXPECT_NEAR(1.0f, dot3(forward, direction), 1e-4f) << i;
		// The visual's right axis stays level: it turns and pitches but does not roll.
		EXPECT_NEAR(0.0f, placed.rotate(Vector4(1.0f, 0.0f, 0.0f, 0.0f)).y, 1e-4f) << i;
		EXPECT_LE(length3(boid.velocity), 2.0f + 1e-5f);
	}
	EXPECT_FALSE(first->getBoundingBox().empty());
}

TEST(BoidsTest, SpeedLimitAndTimeStep)
{
	Ref<BoidsEntityData> data = flockData(4);
	// A limit of 0 has to bring every velocity to zero, whatever the spawn and the forces gave.
	data->m_maxVelocity = 0.0f;
	Ref<BoidsEntity> stopped = data->createEntity(nullptr);
	const Vector4 at = stopped->getBoids()[2].position;
	updates(stopped, 1);
	for (const BoidsEntity::Boid& boid : stopped->getBoids())
		EXPECT_EQ(Vector4(0.0f, 0.0f, 0.0f, 0.0f), boid.velocity);
	// The position is unchanged after the step, so the limit is applied before the boid is moved.
	EXPECT_EQ(at, stopped->getBoids()[2].position);

	// A step longer than 1/30 s moves the flock as far as 1/30 s does.
	Ref<BoidsEntity> slow = flockData(4)->createEntity(nullptr);
	Ref<BoidsEntity> fast = flockData(4)->createEntity(nullptr);
	updates(slow, 1, 1.0f / 30.0f);
	updates(fast, 1, 0.5f);
	EXPECT_EQ(0, std::memcmp(slow->getBoids().begin(), fast->getBoids().begin(), 4 * sizeof(BoidsEntity::Boid)));

	// Without a builder no visual is made; the boids still fly.
	for (world::SpatialEntity* entity : fast->getBoidEntities())
		EXPECT_FALSE(entity);
}

// The two ends of the count: 0 makes a flock that can be updated and rendered, one above
// MaxBoidCount makes none.
TEST(BoidsTest, AnEmptyFlockAndTooManyBoids)
{
	Ref<BoidsEntity> empty = withBoxes(flockData(0));
	ASSERT_TRUE(empty);
	updates(empty, 3);
	EXPECT_TRUE(empty->getBoundingBox().empty());
	Ref<world::WorldContext> worldContext = new world::WorldContext(nullptr, new world::WorldEntityRenderers());
	Ref<world::WorldRenderView> view = new world::WorldRenderView();
	empty->render(worldContext, view);

	EXPECT_FALSE(flockData(BoidsEntityData::MaxBoidCount + 1)->createEntity(nullptr));
}

TEST(BoidsTest, DegenerateFlocksStayStillAndFinite)
{
	// One boid: no others to average; a zero spawn velocity and no forces keep it at rest.
	Ref<BoidsEntityData> single = flockData(1);
	single->m_spawnVelocityDiagonal = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
	single->m_centerForce = 0.0f;
	Ref<BoidsEntity> alone = withBoxes(single);
	const Vector4 at = alone->getBoids()[0].position;
	updates(alone, 10);
	EXPECT_EQ(at, alone->getBoids()[0].position);
	EXPECT_EQ(Vector4(0.0f, 0.0f, 0.0f, 0.0f), alone->getBoids()[0].velocity);
	Transform placed;
	ASSERT_TRUE(alone->getBoidEntities()[0]->getTransform(placed));
	// Without a velocity there is no direction to face, so the visual keeps the identity rotation.
	EXPECT_EQ(Quaternion::identity(), placed.getRotation());

	// Pulled to the centre alone, it flies there and stays finite.
	single->m_centerForce = 0.1f;
	Ref<BoidsEntity> pulled = single->createEntity(nullptr);
	// 600 steps of 1/60 s are ten seconds.
	updates(pulled, 600);
	EXPECT_TRUE(finite(pulled->getBoids()[0].position));
	EXPECT_TRUE(finite(pulled->getBoids()[0].velocity));

	// A flock all at one point at rest: separation of coincident boids, no direction anywhere.
	Ref<BoidsEntityData> point = flockData(6);
	point->m_spawnPositionDiagonal = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
	point->m_spawnVelocityDiagonal = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
	Ref<BoidsEntity> clump = withBoxes(point);
	updates(clump, 30);
	for (const BoidsEntity::Boid& boid : clump->getBoids())
	{
		// Normalising the zero distance between two boids would give NaN, and later steps would
		// carry it on to here.
		EXPECT_TRUE(finite(boid.position));
		EXPECT_TRUE(finite(boid.velocity));
	}

	// Straight up or down: +X stands in for the right axis.
	for (float y : { 1.0f, -1.0f })
	{
		// A vertical velocity is parallel to the up axis, so their cross product is zero and gives
		// no right axis.
		const Quaternion heading = BoidsEntity::headingOf(Vector4(0.0f, 3.0f * y, 0.0f, 0.0f));
		// For y = -1 the velocity is (0, -3, 0), and local +Z has to turn to -Y; the length 3 must
		// not matter.
		EXPECT_NEAR(y, heading.rotate(Vector4(0.0f, 0.0f, 1.0f, 0.0f)).y, 1e-5f);
		EXPECT_NEAR(1.0f, heading.rotate(Vector4(1.0f, 0.0f, 0.0f, 0.0f)).x, 1e-5f);
		EXPECT_NEAR(1.0f, length4(Vector4(heading.x, heading.y, heading.z, heading.w)), 1e-5f);
	}

	clump->destroy();
	EXPECT_EQ(0u, clump->getBoidEntities().size());
	// Updating after destroy() has to be harmless, with the visuals already gone.
	updates(clump, 1);
}

TEST(BoidsTest, TheDescriptionRoundTrips)
{
	registerGameTypes();
	Ref<BoidsEntityData> data = flockData(9);
	// Replaces the box visual, so the check below shows that the nested object's type is kept as
	// well.
	data->m_boidEntityData = new world::NullEntityData();
	for (bool xml : { false, true })
	{
		Ref<BoidsEntityData> read = korvane::test::roundTrip<BoidsEntityData>(data, xml);
		ASSERT_TRUE(read) << xml;
		EXPECT_TRUE(checkedCast<world::NullEntityData>(read->m_boidEntityData.ptr()));
		EXPECT_EQ(9u, read->m_boidCount);
		EXPECT_EQ(data->m_spawnPositionDiagonal, read->m_spawnPositionDiagonal);
		EXPECT_EQ(data->m_spawnVelocityDiagonal, read->m_spawnVelocityDiagonal);
		// Floats have to come back exactly, also from XML text; the rotation alone is given a
		// tolerance.
		EXPECT_EQ(0.01f, read->m_followForce);
		EXPECT_EQ(0.8f, read->m_repelDistance);
		EXPECT_EQ(0.05f, read->m_repelForce);
		EXPECT_EQ(0.02f, read->m_matchVelocityStrength);
		EXPECT_EQ(0.005f, read->m_centerForce);
		EXPECT_EQ(2.0f, read->m_maxVelocity);
		EXPECT_EQ(data->getTransform().getTranslation(), read->getTransform().getTranslation());
		// The turn is 0.5 about Y, so y holds its sine part, about 0.247.
		EXPECT_NEAR(data->getTransform().getRotation().y, read->getTransform().getRotation().y, 1e-6f);
	}
}

}
