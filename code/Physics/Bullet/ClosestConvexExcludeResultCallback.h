#pragma once

#include <cstdint>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

namespace korvane::physics
{

/*! The library's closest-hit sweep callback that never records one given object, nor objects
 * whose collision group shares no bit with the mask (unless the mask has every bit set).
 */
class ClosestConvexExcludeResultCallback : public btCollisionWorld::ClosestConvexResultCallback
{
public:
	ClosestConvexExcludeResultCallback(const btVector3& from, const btVector3& to, const btCollisionObject* exclude, uint32_t groupMask);

	btScalar addSingleResult(btCollisionWorld::LocalConvexResult& convexResult, bool normalInWorldSpace) override;

private:
	const btCollisionObject* m_exclude;
	uint32_t m_groupMask;
};

}
