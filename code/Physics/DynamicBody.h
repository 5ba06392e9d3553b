#pragma once

#include "Core/Math/Matrix33.h"
#include "Core/Math/Vector4.h"
#include "Physics/Body.h"
#include "Physics/DynamicBodyState.h"

namespace korvane::physics
{

/*! A body moved by the simulation. With localSpace true, positions (w 1) and vectors (w 0) are
 * given in the body's own frame and taken to world space by its current transform first.
 */
class DynamicBody : public Body
{
	KORVANE_RTTI_CLASS;

public:
	//! Clears the accumulated force and torque.
	virtual void reset() = 0;

	virtual void setMass(float mass, const Vector4& inertiaTensor) = 0;

	virtual float getInverseMass() const = 0;

	virtual Matrix33 getInertiaTensorInverseWorld() const = 0;

	virtual void addForceAt(const Vector4& at, const Vector4& force, bool localSpace) = 0;

	virtual void addTorque(const Vector4& torque, bool localSpace) = 0;

	virtual void addLinearImpulse(const Vector4& impulse, bool localSpace) = 0;

	virtual void addAngularImpulse(const Vector4& impulse, bool localSpace) = 0;

	virtual void addImpulse(const Vector4& at, const Vector4& impulse, bool localSpace) = 0;

	virtual void setLinearVelocity(const Vector4& linearVelocity) = 0;

	virtual Vector4 getLinearVelocity() const = 0;

	virtual void setAngularVelocity(const Vector4& angularVelocity) = 0;

	virtual Vector4 getAngularVelocity() const = 0;

	//! Velocity of the body's material point at that position.
	virtual Vector4 getVelocityAt(const Vector4& at, bool localSpace) const = 0;

	virtual bool setState(const DynamicBodyState& state) = 0;

	virtual DynamicBodyState getState() const = 0;

	//! The state at the start of the latest step; the manager refreshes it before each step.
	const DynamicBodyState& getPreviousState() const { return m_state; }

	void setPreviousState(const DynamicBodyState& state) { m_state = state; }

private:
	DynamicBodyState m_state;
};

}
