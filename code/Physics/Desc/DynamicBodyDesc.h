/*
 * Describes a body that the simulation moves, adding mass, damping, friction and activity flags to
 * the shape kept by BodyDesc. The setters store values as given; the ranges are named only in
 * serialize.
 */
#pragma once

#include "Physics/Desc/BodyDesc.h"

namespace korvane::physics
{

class DynamicBodyDesc : public BodyDesc
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	float getMass() const { return m_mass; }
	void setMass(float mass) { m_mass = mass; }

	bool getAutoDeactivate() const { return m_autoDeactivate; }
	void setAutoDeactivate(bool autoDeactivate) { m_autoDeactivate = autoDeactivate; }

	bool getActive() const { return m_active; }
	void setActive(bool active) { m_active = active; }

	float getLinearDamping() const { return m_linearDamping; }
	void setLinearDamping(float linearDamping) { m_linearDamping = linearDamping; }

	float getAngularDamping() const { return m_angularDamping; }
	void setAngularDamping(float angularDamping) { m_angularDamping = angularDamping; }

	float getFriction() const { return m_friction; }
	void setFriction(float friction) { m_friction = friction; }

private:
	float m_mass = 1.0f;
	bool m_autoDeactivate = true;
	bool m_active = true;
	float m_linearDamping = 0.0f;
	float m_angularDamping = 0.0f;
	/* Starts at the same value as the friction in StaticBodyDesc, but its serialized range
	   continues above 1, where that one ends. */
	float m_friction = 0.75f;
};

}
