/*
 * Binds the ball joint interface to Bullet's point-to-point constraint; the shared joint base
 * keeps the constraint and the bodies, leaving only the anchor here.
 */
#pragma once

#include "Physics/BallJoint.h"
#include "Physics/Bullet/JointBullet.h"

class btPoint2PointConstraint;

namespace korvane::physics
{

class BallJointBullet : public JointBullet<BallJoint, btPoint2PointConstraint>
{
	KORVANE_RTTI_CLASS;

public:
	BallJointBullet(IWorldCallback* callback, btPoint2PointConstraint* constraint, Body* body1, Body* body2);

	void setAnchor(const Vector4& anchor) override;

	Vector4 getAnchor() const override;
};

}
