/*
 * Passes a body's operations on to its btRigidBody, converting between the engine's types and the
 * library's. The setters refuse bad input before the library sees it: they log one line and leave
 * the body as it was. Forces, impulses and positions may be given in the body's own space, and
 * toWorld then converts them before they are checked. setState and getState go through the single
 * setters and getters, so a body has one path in and one path out.
 */
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include "Physics/Bullet/Conversion.h"
#include "Physics/Bullet/DynamicBodyBullet.h"
#include "Physics/Bullet/Finite.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.DynamicBodyBullet", DynamicBodyBullet, DynamicBody)

DynamicBodyBullet::DynamicBodyBullet(IWorldCallback* callback, btRigidBody* rigidBody, btCollisionShape* shape, uint32_t group)
	: BodyBullet<DynamicBody>(callback, rigidBody, shape, group)
{
}

void DynamicBodyBullet::setTransform(const Transform& transform)
{
	if (!acceptTransform(transform, L"Setting body transform"))
		return;
	m_body->setWorldTransform(toBt(transform));
}

Transform DynamicBodyBullet::getTransform() const
{
	return fromBt(m_body->getWorldTransform());
}

void DynamicBodyBullet::setActive(bool active)
{
	const int state = m_body->getActivationState();
	// Both states are lasting choices that this call must not undo: a body made without automatic
	// deactivation stays awake even after setActive(false).
	if (state == DISABLE_DEACTIVATION || state == DISABLE_SIMULATION)
		return;
	m_body->forceActivationState(active ? ACTIVE_TAG : ISLAND_SLEEPING);
}

bool DynamicBodyBullet::isActive() const
{
	const int state = m_body->getActivationState();
	// A body that the library is about to put to sleep (WANTS_DEACTIVATION) still counts as
	// active.
	return state != ISLAND_SLEEPING && state != DISABLE_SIMULATION;
}

void DynamicBodyBullet::reset()
{
	// Drops the forces and torques gathered for the next step; velocities and transform stay.
	m_body->clearForces();
}

void DynamicBodyBullet::setMass(float mass, const Vector4& inertiaTensor)
{
	if (!acceptFinite(isFinite(mass) && isFinite(inertiaTensor), L"Setting body mass", L"mass or inertia"))
		return;
	// Zero is let through: the library turns a mass or inertia of 0 into an inverse of 0. Mass 4
	// with inertia (2, 0, 5) gives inverse mass 0.25 and inverse inertia (0.5, 0, 0.2).
	const bool positive = mass >= 0.0f && inertiaTensor.x >= 0.0f && inertiaTensor.y >= 0.0f && inertiaTensor.z >= 0.0f;
	if (!accept(positive, L"Setting body mass", L"mass or inertia is negative"))
		return;
	m_body->setMassProps(mass, toBt(inertiaTensor));
}

float DynamicBodyBullet::getInverseMass() const
{
	return m_body->getInvMass();
}

Matrix33 DynamicBodyBullet::getInertiaTensorInverseWorld() const
{
	const btMatrix3x3& m = m_body->getInvInertiaTensorWorld();
	return Matrix33(
		m[0].x(), m[0].y(), m[0].z(),
		m[1].x(), m[1].y(), m[1].z(),
		m[2].x(), m[2].y(), m[2].z()
	);
}

void DynamicBodyBullet::addForceAt(const Vector4& at, const Vector4& force, bool localSpace)
{
	const Vector4 p = toWorld(at, localSpace);
	const Vector4 f = toWorld(force, localSpace);
	// Checked after the conversion, so that a value which overflows in toWorld is refused too.
	if (!acceptFinite(isFinite(p) && isFinite(f), L"Adding force to body", L"force or position"))
		return;
	// The library wants the point relative to the centre of mass and works out the torque itself:
	// a force of 10 along y applied 2 along x from the centre adds a torque of 20 about z.
	m_body->applyForce(toBt(f), toBt(p) - m_body->getCenterOfMassPosition());
}

void DynamicBodyBullet::addTorque(const Vector4& torque, bool localSpace)
{
	const Vector4 t = toWorld(torque, localSpace);
	if (!acceptFinite(isFinite(t), L"Adding torque to body", L"torque"))
		return;
	m_body->applyTorque(toBt(t));
}

void DynamicBodyBullet::addLinearImpulse(const Vector4& impulse, bool localSpace)
{
	const Vector4 j = toWorld(impulse, localSpace);
	if (!acceptFinite(isFinite(j), L"Adding impulse to body", L"impulse"))
		return;
	// An impulse changes the velocity at once, where a force waits for the step; a central one
	// leaves the spin alone.
	m_body->applyCentralImpulse(toBt(j));
}

void DynamicBodyBullet::addAngularImpulse(const Vector4& impulse, bool localSpace)
{
	const Vector4 j = toWorld(impulse, localSpace);
	if (!acceptFinite(isFinite(j), L"Adding impulse to body", L"impulse"))
		return;
	m_body->applyTorqueImpulse(toBt(j));
}

void DynamicBodyBullet::addImpulse(const Vector4& at, const Vector4& impulse, bool localSpace)
{
	const Vector4 p = toWorld(at, localSpace);
	const Vector4 j = toWorld(impulse, localSpace);
	if (!acceptFinite(isFinite(p) && isFinite(j), L"Adding impulse to body", L"impulse or position"))
		return;
	m_body->applyImpulse(toBt(j), toBt(p) - m_body->getCenterOfMassPosition());
}

void DynamicBodyBullet::setLinearVelocity(const Vector4& linearVelocity)
{
	if (!acceptFinite(isFinite(linearVelocity), L"Setting body velocity", L"velocity"))
		return;
	m_body->setLinearVelocity(toBt(linearVelocity));
}

Vector4 DynamicBodyBullet::getLinearVelocity() const
{
	return fromBt(m_body->getLinearVelocity(), 0.0f);
}

void DynamicBodyBullet::setAngularVelocity(const Vector4& angularVelocity)
{
	if (!acceptFinite(isFinite(angularVelocity), L"Setting body velocity", L"velocity"))
		return;
	m_body->setAngularVelocity(toBt(angularVelocity));
}

Vector4 DynamicBodyBullet::getAngularVelocity() const
{
	return fromBt(m_body->getAngularVelocity(), 0.0f);
}

Vector4 DynamicBodyBullet::getVelocityAt(const Vector4& at, bool localSpace) const
{
	// r is the arm from the body's origin to the point, in world axes. With linear velocity (1, 0,
	// 0), angular velocity (0, 0, 2) and r = (0, 3, 0), the cross product is (-6, 0, 0) and the
	// result (-5, 0, 0).
	const Vector4 r = toWorld(at, localSpace) - getTransform().getTranslation();
	return (getLinearVelocity() + cross(getAngularVelocity(), r)).asDirection();
}

bool DynamicBodyBullet::setState(const DynamicBodyState& state)
{
	// Checked whole first, so that a refused state changes nothing.
	const bool finite = isFinite(state.getTransform()) && isFinite(state.getLinearVelocity()) && isFinite(state.getAngularVelocity());
	if (!acceptFinite(finite, L"Setting body state", L"transform or velocity"))
		return false;
	if (!accept(hasLength(state.getTransform().getRotation()), L"Setting body state", L"rotation has no length"))
		return false;
	// The setters test the same conditions again, so none of them can refuse its part here.
	setTransform(state.getTransform());
	setLinearVelocity(state.getLinearVelocity());
	setAngularVelocity(state.getAngularVelocity());
	return true;
}

DynamicBodyState DynamicBodyBullet::getState() const
{
	DynamicBodyState state;
	state.setTransform(getTransform());
	state.setLinearVelocity(getLinearVelocity());
	state.setAngularVelocity(getAngularVelocity());
	return state;
}

Vector4 DynamicBodyBullet::toWorld(const Vector4& v, bool localSpace) const
{
	// Uses the transform of this moment: a local force is fixed in world space when it is added
	// and does not turn with the body afterwards.
	return localSpace ? getTransform() * v : v;
}

}
