/*
 * Drops one object's hits from a closest-hit ray query.
 */
#include "Physics/Bullet/ClosestRayExcludeResultCallback.h"

namespace korvane::physics
{

ClosestRayExcludeResultCallback::ClosestRayExcludeResultCallback(const btVector3& from, const btVector3& to, const btCollisionObject* exclude)
	: btCollisionWorld::ClosestRayResultCallback(from, to)
	, m_exclude(exclude)
{
}

btScalar ClosestRayExcludeResultCallback::addSingleResult(btCollisionWorld::LocalRayResult& rayResult, bool normalInWorldSpace)
{
	// The unchanged fraction keeps the ray's reach: after skipping a hit at 0.2 with the closest
	// still 1.0, one at 0.6 can be recorded.
	if (rayResult.m_collisionObject == m_exclude)
		return m_closestHitFraction;
	return btCollisionWorld::ClosestRayResultCallback::addSingleResult(rayResult, normalInWorldSpace);
}

}
