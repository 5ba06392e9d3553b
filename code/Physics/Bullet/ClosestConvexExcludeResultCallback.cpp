/*
 * Filters sweep hits by object and then by collision group before Bullet's closest-hit callback
 * records them.
 */
#include "Physics/Bullet/ClosestConvexExcludeResultCallback.h"
#include "Physics/Bullet/PhysicsManagerBullet.h"

namespace korvane::physics
{

ClosestConvexExcludeResultCallback::ClosestConvexExcludeResultCallback(const btVector3& from, const btVector3& to, const btCollisionObject* exclude, uint32_t groupMask)
	: btCollisionWorld::ClosestConvexResultCallback(from, to)
	, m_exclude(exclude)
	, m_groupMask(groupMask)
{
}

btScalar ClosestConvexExcludeResultCallback::addSingleResult(btCollisionWorld::LocalConvexResult& convexResult, bool normalInWorldSpace)
{
	const btCollisionObject* object = convexResult.m_hitCollisionObject;
	// Returning before the base call leaves the recorded hit untouched.
	if (object == m_exclude)
		return convexResult.m_hitFraction;
	// With mask 6, group 2 passes and group 1 is skipped. A full mask bypasses the test, so even
	// group 0 passes.
	if (m_groupMask != 0xFFFFFFFFu && (PhysicsManagerBullet::getGroup(object) & m_groupMask) == 0)
		return convexResult.m_hitFraction;
	return btCollisionWorld::ClosestConvexResultCallback::addSingleResult(convexResult, normalInWorldSpace);
}

}
