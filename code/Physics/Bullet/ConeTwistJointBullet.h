#pragma once

#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"
#include "Physics/Bullet/JointBullet.h"
#include "Physics/Bullet/JointSolverConstraint.h"
#include "Physics/ConeTwistJoint.h"

namespace korvane::physics
{

class ConeTwistJointDesc;
class DynamicBody;

/*! Pins an anchor of two bodies together and keeps the angle between their twist axes within
 * a circular cone and the rotation about the twist axis within a range, by impulses computed
 * here in every solver iteration. Impulses are never accumulated: each iteration corrects what
 * it sees. The limits are read from the description, so changing it takes effect next step.
 */
class ConeTwistJointBullet : public JointBullet<ConeTwistJoint, JointSolverConstraint>
{
	KORVANE_RTTI_CLASS;

public:
	ConeTwistJointBullet(IWorldCallback* callback, JointSolverConstraint* constraint, const Transform& transform,
		Body* body1, Body* body2, const ConeTwistJointDesc* desc);

	void prepare() override;

	void solve(float timeStep) override;

private:
	Ref<const ConeTwistJointDesc> m_desc;
	Vector4 m_anchor1;
	Vector4 m_anchor2;
	Vector4 m_coneAxis1;
	Vector4 m_coneAxis2;
	Vector4 m_twistAxis1;
	Vector4 m_twistAxis2;
	Ref<DynamicBody> m_dynamicBody1;
	Ref<DynamicBody> m_dynamicBody2;
	float m_linearEffectiveMass[3] = { 0.0f, 0.0f, 0.0f };
	float m_swingEffectiveMass = 0.0f;
	float m_coneAngle = 0.0f;
	Vector4 m_swingAxis;
	float m_twistEffectiveMass = 0.0f;
	Vector4 m_twistAxis;

	Transform getTransform2() const;

	//! Body2's angular velocity less body1's, as the solver sees them now.
	Vector4 relativeAngularVelocity() const;
};

}
