/*
 * Moves a static or kinematic Bullet body and switches its activation state, reading both back
 * from the library object itself.
 */
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include "Physics/Bullet/Conversion.h"
#include "Physics/Bullet/Finite.h"
#include "Physics/Bullet/StaticBodyBullet.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.StaticBodyBullet", StaticBodyBullet, StaticBody)

StaticBodyBullet::StaticBodyBullet(IWorldCallback* callback, btRigidBody* rigidBody, btCollisionShape* shape, uint32_t group)
	: BodyBullet<StaticBody>(callback, rigidBody, shape, group)
{
}

void StaticBodyBullet::setTransform(const Transform& transform)
{
	if (!acceptTransform(transform, L"Setting body transform"))
		return;
	const btTransform t = toBt(transform);
	m_body->setWorldTransform(t);
	// While stepping, Bullet reads an awake kinematic body's transform from its motion state, so
	// without this the old pose would come back.
	if (m_body->isKinematicObject() && m_body->getMotionState())
		m_body->getMotionState()->setWorldTransform(t);
}

Transform StaticBodyBullet::getTransform() const
{
	return fromBt(m_body->getWorldTransform());
}

void StaticBodyBullet::setActive(bool active)
{
	if (m_body->isKinematicObject())
		return;
	// forceActivationState overwrites even these two states, which setActivationState would keep,
	// so they are turned away first.
	const int state = m_body->getActivationState();
	if (state == DISABLE_DEACTIVATION || state == DISABLE_SIMULATION)
		return;
	m_body->forceActivationState(active ? ACTIVE_TAG : ISLAND_SLEEPING);
}

bool StaticBodyBullet::isActive() const
{
	// DISABLE_DEACTIVATION and WANTS_DEACTIVATION both count as active.
	const int state = m_body->getActivationState();
	return state != ISLAND_SLEEPING && state != DISABLE_SIMULATION;
}

}
