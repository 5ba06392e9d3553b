/*
 * Declares the hinge joint over a btHingeConstraint; bodies, enabling and destruction come from
 * JointBullet.
 */
#pragma once

#include "Physics/Bullet/JointBullet.h"
#include "Physics/HingeJoint.h"

// Declared only, so that users of this header need not include the library's.
class btHingeConstraint;

namespace korvane::physics
{

class HingeJointBullet : public JointBullet<HingeJoint, btHingeConstraint>
{
	KORVANE_RTTI_CLASS;

public:
	HingeJointBullet(IWorldCallback* callback, btHingeConstraint* constraint, Body* body1, Body* body2);

	Vector4 getAnchor() const override;

	Vector4 getAxis() const override;

	float getAngle() const override;

	//! The library keeps no hinge velocity: always 0.
	float getAngleVelocity() const override;
};

}
