/*
 * Describes a hinge by an anchor point, an axis and two angle limits in radians.
 */
#pragma once

#include "Core/Math/Vector4.h"
#include "Physics/Desc/JointDesc.h"

namespace korvane::physics
{

//! A hinge whose equal minimum and maximum angles leave it unlimited.
class HingeJointDesc : public JointDesc
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	const Vector4& getAnchor() const { return m_anchor; }
	void setAnchor(const Vector4& anchor) { m_anchor = anchor; }

	const Vector4& getAxis() const { return m_axis; }
	void setAxis(const Vector4& axis) { m_axis = axis; }

	void getAngles(float& outMinAngle, float& outMaxAngle) const
	{
		outMinAngle = m_minAngle;
		outMaxAngle = m_maxAngle;
	}

	// Stores both values without ordering them. Passing 0.5 and 0.5 removes the limits; it does
	// not lock the hinge at 0.5.
	void setAngles(float minAngle, float maxAngle)
	{
		m_minAngle = minAngle;
		m_maxAngle = maxAngle;
	}

private:
	Vector4 m_anchor = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	Vector4 m_axis = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
	// Both limits start equal, so a new description turns freely.
	float m_minAngle = 0.0f;
	float m_maxAngle = 0.0f;
};

}
