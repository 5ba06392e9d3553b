/*
 * Simulates a flock and drives one visual per boid. The constructor scatters the boids; update
 * then steers them one after another, so a boid already sees the new positions and velocities of
 * those with lower indices, and hands position and heading to the visual of the same index. A
 * visual may be null, and destroy empties the visuals but not the boids, so the two arrays can
 * differ in length.
 */
#include <algorithm>
#include <cmath>
#include "Core/Math/Matrix44.h"
#include "Core/Math/Random.h"
#include "Shared/Entity/BoidsEntity.h"
#include "World/Entity/EntityUpdate.h"
#include "World/WorldContext.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.BoidsEntity", BoidsEntity, world::SpatialEntity)

namespace
{

// The longest time one update may move the flock: after a slower frame it falls behind the clock
// instead of leaping.
const float c_maxDeltaTime = 0.033333335f;
const float c_directionEpsilon = 1e-6f;

}

BoidsEntity::BoidsEntity(const RefArray<world::SpatialEntity>& boidEntities, const Transform& transform, const Settings& settings)
:	m_boidEntities(boidEntities)
,	m_transform(transform)
,	m_followForce(settings.followForce)
,	m_repelDistance(settings.repelDistance)
,	m_repelForce(settings.repelForce)
,	m_matchVelocityStrength(settings.matchVelocityStrength)
,	m_centerForce(settings.centerForce)
,	m_maxVelocity(settings.maxVelocity)
{
	// Every flock starts from the same seed.
	Random random(5489);
	m_boids.reserve(m_boidEntities.size());
	for (uint32_t i = 0; i < m_boidEntities.size(); ++i)
	{
		Boid boid;
		// Position and velocity draw in turn from one random sequence, so adding or reordering a
		// draw changes how every flock starts.
		const Vector4 d1 = random.nextUnitVector();
		boid.position = (m_transform * (d1 * settings.spawnPositionDiagonal).asPoint()).asPoint();
		const Vector4 d2 = random.nextUnitVector();
		boid.velocity = (d2 * settings.spawnVelocityDiagonal).asDirection();
		m_boids.push_back(boid);
	}
}

BoidsEntity::~BoidsEntity() = default;

void BoidsEntity::destroy()
{
	for (world::SpatialEntity* entity : m_boidEntities)
	{
		if (entity)
			entity->destroy();
	}
	m_boidEntities.clear();
}

void BoidsEntity::update(const world::EntityUpdate* update)
{
	const float dt = std::min(update->getDeltaTime(), c_maxDeltaTime);
	const Vector4 centre = m_transform.getTranslation().asPoint();
	const uint32_t n = m_boids.size();

	for (uint32_t i = 0; i < n; ++i)
	{
		Vector4 p = m_boids[i].position;
		Vector4 v = m_boids[i].velocity;

		// A boid alone has no others to follow or match.
		if (n > 1)
		{
			Vector4 positionSum(0.0f, 0.0f, 0.0f, 0.0f);
			Vector4 velocitySum(0.0f, 0.0f, 0.0f, 0.0f);
			for (uint32_t j = 0; j < n; ++j)
			{
				if (j == i)
					continue;
				positionSum += m_boids[j].position;
				velocitySum += m_boids[j].velocity;
			}
			// The sums leave the boid itself out, hence n - 1. For boids at x = 0, 3 and 6 the
			// first one heads for 4.5. The strengths act once per update and are not scaled by dt;
			// only the move at the end is.
			const SimdScalar others(float(n - 1));
			v += (positionSum / others - p) * SimdScalar(m_followForce);

			for (uint32_t j = 0; j < n; ++j)
			{
				if (j == i)
					continue;
				// The push is proportional to the offset: with a force of 0.5, a neighbour 2 units
				// away takes 1 off the velocity in its direction, and one at the same spot adds
				// nothing.
				const Vector4 offset = m_boids[j].position - p;
				if (length3(offset) < m_repelDistance)
					v -= offset * SimdScalar(m_repelForce);
			}

			// Works on the velocity already changed by the two forces above, so the order matters.
			// A strength of 1 would replace it with the others' average.
			v += (velocitySum / others - v) * SimdScalar(m_matchVelocityStrength);
		}

		v += (centre - p).asDirection() * SimdScalar(m_centerForce);

		// A boid at rest has no direction to limit.
		const float speed = length4(v);
		// Cuts the length and keeps the direction: at a limit of 5, (6, 0, 8) with speed 10
		// becomes (3, 0, 4).
		if (speed > 0.0f)
			v = (v / SimdScalar(speed)) * SimdScalar(std::min(speed, m_maxVelocity));

		p += v * SimdScalar(dt);
		m_boids[i].position = p;
		m_boids[i].velocity = v;

		// After destroy the flock still flies, without visuals.
		if (world::SpatialEntity* entity = i < m_boidEntities.size() ? static_cast<world::SpatialEntity*>(m_boidEntities[i]) : nullptr)
		{
			// Placed first, then updated, and with the caller's full time step, not the capped
			// one.
			entity->setTransform(Transform(p.asDirection(), headingOf(v)));
			entity->update(update);
		}
	}
}

Quaternion BoidsEntity::headingOf(const Vector4& velocity)
{
	const float speed = length3(velocity);
	// Negated so that a NaN speed ends in the identity too.
	if (!(speed > c_directionEpsilon))
		return Quaternion::identity();
	const Vector4 forward = velocity.asDirection() / SimdScalar(speed);
	Vector4 right = cross(Vector4(0.0f, 1.0f, 0.0f, 0.0f), forward);
	const float rightLength = length3(right);
	// Straight up or down: the up axis gives no right, +X stands in for it.
	if (rightLength > c_directionEpsilon)
		right = right / SimdScalar(rightLength);
	else
		right = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
	const Vector4 up = cross(forward, right);
	return Quaternion::fromMatrix(Matrix44(right, up, forward, Vector4(0.0f, 0.0f, 0.0f, 1.0f))).normalized();
}

void BoidsEntity::setTransform(const Transform& transform)
{
	m_transform = transform;
}

bool BoidsEntity::getTransform(Transform& outTransform) const
{
	outTransform = m_transform;
	return true;
}

Aabb BoidsEntity::getBoundingBox() const
{
	Aabb box;
	// Boids are kept in world space, so each position is brought back through the inverse.
	const Transform inverse = m_transform.inverse();
	for (const Boid& boid : m_boids)
		box.grow(inverse * boid.position.asPoint());
	return box;
}

void BoidsEntity::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView)
{
	for (world::SpatialEntity* entity : m_boidEntities)
	{
		if (entity)
			worldContext->render(worldRenderView, entity);
	}
}

}
