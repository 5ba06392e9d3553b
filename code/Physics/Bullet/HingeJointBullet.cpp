/*
 * Reads a hinge's anchor, axis and angle straight from the library constraint, so they need a
 * joint that has not been destroyed. Anchor and axis are in the first body's space, not the
 * world's.
 */
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include "Physics/Bullet/Conversion.h"
#include "Physics/Bullet/HingeJointBullet.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.HingeJointBullet", HingeJointBullet, HingeJoint)

HingeJointBullet::HingeJointBullet(IWorldCallback* callback, btHingeConstraint* constraint, Body* body1, Body* body2)
	: JointBullet<HingeJoint, btHingeConstraint>(callback, constraint, body1, body2)
{
}

Vector4 HingeJointBullet::getAnchor() const
{
	return fromBt(m_constraint->getAFrame().getOrigin(), 1.0f);
}

Vector4 HingeJointBullet::getAxis() const
{
	// The library's hinge turns about the z axis of its frame, which is the third column.
	return fromBt(m_constraint->getAFrame().getBasis().getColumn(2), 0.0f);
}

float HingeJointBullet::getAngle() const
{
	return m_constraint->getHingeAngle(m_constraint->getRigidBodyA().getWorldTransform(), m_constraint->getRigidBodyB().getWorldTransform());
}

float HingeJointBullet::getAngleVelocity() const
{
	return 0.0f;
}

}
