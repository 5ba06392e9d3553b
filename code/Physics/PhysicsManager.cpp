/*
 * Delivers collisions by way of one pointer, shared by all managers, to the manager being updated.
 * Listeners are therefore taken from that manager, not from the object the call was made on.
 */
#include "Physics/Body.h"
#include "Physics/CollisionInfo.h"
#include "Physics/CollisionListener.h"
#include "Physics/PhysicsManager.h"

namespace korvane::physics
{
namespace
{

PhysicsManager* s_updatingManager = nullptr;

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.PhysicsManager", PhysicsManager, Object)

PhysicsManager::~PhysicsManager() = default;

void PhysicsManager::addCollisionListener(CollisionListener* listener)
{
	m_listeners.push_back(listener);
}

void PhysicsManager::notifyCollisionListeners(const CollisionInfo& collisionInfo)
{
	PhysicsManager* manager = s_updatingManager;
	// Outside an update the collision is dropped, for the bodies' listeners too.
	if (!manager)
		return;
	for (CollisionListener* listener : manager->m_listeners)
		listener->notify(collisionInfo);
	if (collisionInfo.body1)
		collisionInfo.body1->notifyCollisionListeners(collisionInfo);
	if (collisionInfo.body2)
		collisionInfo.body2->notifyCollisionListeners(collisionInfo);
}

PhysicsManager* PhysicsManager::getUpdatingManager()
{
	return s_updatingManager;
}

PhysicsManager* PhysicsManager::exchangeUpdatingManager(PhysicsManager* manager)
{
	// The previous manager is returned so that the caller can put it back afterwards.
	PhysicsManager* previous = s_updatingManager;
	s_updatingManager = manager;
	return previous;
}

}
