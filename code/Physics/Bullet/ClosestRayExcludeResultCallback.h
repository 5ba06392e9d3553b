#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

namespace korvane::physics
{

//! The library's closest-hit ray callback that never records one given object.
class ClosestRayExcludeResultCallback : public btCollisionWorld::ClosestRayResultCallback
{
public:
	ClosestRayExcludeResultCallback(const btVector3& from, const btVector3& to, const btCollisionObject* exclude);

	btScalar addSingleResult(btCollisionWorld::LocalRayResult& rayResult, bool normalInWorldSpace) override;

private:
	const btCollisionObject* m_exclude;
};

}
