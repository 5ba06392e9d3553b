/*
 * Carries a body's transform and two velocities as one value. DynamicBody returns it from
 * getState, takes it in setState and keeps one more for the previous step.
 */
#pragma once

#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::physics
{

//! Placement and velocities of a dynamic body at one moment.
class DynamicBodyState : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	const Transform& getTransform() const { return m_transform; }
	void setTransform(const Transform& transform) { m_transform = transform; }

	const Vector4& getLinearVelocity() const { return m_linearVelocity; }
	void setLinearVelocity(const Vector4& linearVelocity) { m_linearVelocity = linearVelocity; }

	const Vector4& getAngularVelocity() const { return m_angularVelocity; }
	void setAngularVelocity(const Vector4& angularVelocity) { m_angularVelocity = angularVelocity; }

private:
	Transform m_transform;
	// W is 0 because velocities are vectors: a transform turns them but does not shift them.
	Vector4 m_linearVelocity = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
	Vector4 m_angularVelocity = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
};

}
