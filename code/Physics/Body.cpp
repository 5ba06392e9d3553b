/*
 * Holds a body's collision listeners and hands them each reported collision in the order they were
 * added, repeats included.
 */
#include "Physics/Body.h"
#include "Physics/CollisionListener.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.Body", Body, Object)

Body::~Body() = default;

void Body::addCollisionListener(CollisionListener* listener)
{
	m_listeners.push_back(listener);
}

void Body::notifyCollisionListeners(const CollisionInfo& collisionInfo)
{
	for (CollisionListener* listener : m_listeners)
		listener->notify(collisionInfo);
}

}
