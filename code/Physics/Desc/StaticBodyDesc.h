/*
 * Describes a static body by its friction and kinematic flag, besides the base's shape.
 */
#pragma once

#include "Physics/Desc/BodyDesc.h"

namespace korvane::physics
{

class StaticBodyDesc : public BodyDesc
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	float getFriction() const { return m_friction; }
	/* Stored unclamped; the range 0 to 1 is named in serialize. */
	void setFriction(float friction) { m_friction = friction; }

	bool isKinematic() const { return m_kinematic; }
	void setKinematic(bool kinematic) { m_kinematic = kinematic; }

private:
	float m_friction = 0.75f;
	bool m_kinematic = false;
};

}
