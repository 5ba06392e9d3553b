/*
 * Holds the settings of a cone twist joint: an anchor point, two axes and three angles, the angles
 * in radians.
 */
#pragma once

#include "Core/Math/Vector4.h"
#include "Physics/Desc/JointDesc.h"

namespace korvane::physics
{

//! The cone is circular: its half-angle is half of coneAngle1; coneAngle2 takes no part.
class ConeTwistJointDesc : public JointDesc
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	const Vector4& getAnchor() const { return m_anchor; }
	void setAnchor(const Vector4& anchor) { m_anchor = anchor; }

	const Vector4& getConeAxis() const { return m_coneAxis; }
	void setConeAxis(const Vector4& coneAxis) { m_coneAxis = coneAxis; }

	const Vector4& getTwistAxis() const { return m_twistAxis; }
	void setTwistAxis(const Vector4& twistAxis) { m_twistAxis = twistAxis; }

	// The full opening of the cone: a value of 1.0 gives a half-angle of 0.5.
	float getConeAngle1() const { return m_coneAngle1; }
	void setConeAngle1(float coneAngle1) { m_coneAngle1 = coneAngle1; }

	float getConeAngle2() const { return m_coneAngle2; }
	void setConeAngle2(float coneAngle2) { m_coneAngle2 = coneAngle2; }

	float getTwistAngle() const { return m_twistAngle; }
	void setTwistAngle(float twistAngle) { m_twistAngle = twistAngle; }

private:
	// A point, so w is 1 and translation applies; the axes below have w 0 and are only turned.
	Vector4 m_anchor = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	// The default axes, x for the cone and z for the twist, are perpendicular unit vectors.
	Vector4 m_coneAxis = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
	Vector4 m_twistAxis = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
	float m_coneAngle1 = 0.0f;
	float m_coneAngle2 = 0.0f;
	float m_twistAngle = 0.0f;
};

}
