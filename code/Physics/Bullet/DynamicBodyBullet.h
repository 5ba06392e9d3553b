/*
 * Declares a DynamicBody whose motion lives in the btRigidBody handed to its constructor. The
 * class adds no fields of its own, so its getters show what the last step or setter left in the
 * library body. Methods with a localSpace flag take either world values or values in the body's
 * space and share toWorld for the conversion.
 */
#pragma once

#include "Physics/Bullet/BodyBullet.h"
#include "Physics/DynamicBody.h"

namespace korvane::physics
{

/*! The library's centre of mass is the body's origin. No operation wakes the library body: a
 * force given to a sleeping body acts once something else wakes it.
 */
class DynamicBodyBullet : public BodyBullet<DynamicBody>
{
	KORVANE_RTTI_CLASS;

public:
	DynamicBodyBullet(IWorldCallback* callback, btRigidBody* rigidBody, btCollisionShape* shape, uint32_t group);

	void setTransform(const Transform& transform) override;

	Transform getTransform() const override;

	void setActive(bool active) override;

	bool isActive() const override;

	void reset() override;

	void setMass(float mass, const Vector4& inertiaTensor) override;

	float getInverseMass() const override;

	Matrix33 getInertiaTensorInverseWorld() const override;

	void addForceAt(const Vector4& at, const Vector4& force, bool localSpace) override;

	void addTorque(const Vector4& torque, bool localSpace) override;

	void addLinearImpulse(const Vector4& impulse, bool localSpace) override;

	void addAngularImpulse(const Vector4& impulse, bool localSpace) override;

	void addImpulse(const Vector4& at, const Vector4& impulse, bool localSpace) override;

	void setLinearVelocity(const Vector4& linearVelocity) override;

	Vector4 getLinearVelocity() const override;

	void setAngularVelocity(const Vector4& angularVelocity) override;

	Vector4 getAngularVelocity() const override;

	Vector4 getVelocityAt(const Vector4& at, bool localSpace) const override;

	/* Takes all of the state or none of it: false means the body is unchanged. */
	bool setState(const DynamicBodyState& state) override;

	DynamicBodyState getState() const override;

private:
	/* Gives v back as it is unless localSpace is set. */
	Vector4 toWorld(const Vector4& v, bool localSpace) const;
};

}
