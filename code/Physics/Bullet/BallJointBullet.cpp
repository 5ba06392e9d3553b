/*
 * Moves a ball joint's anchor between world space, which callers use, and the two body-local
 * pivots that the Bullet constraint stores.
 */
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include "Physics/Bullet/BallJointBullet.h"
#include "Physics/Bullet/Conversion.h"
#include "Physics/Bullet/Finite.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.BallJointBullet", BallJointBullet, BallJoint)

BallJointBullet::BallJointBullet(IWorldCallback* callback, btPoint2PointConstraint* constraint, Body* body1, Body* body2)
	: JointBullet<BallJoint, btPoint2PointConstraint>(callback, constraint, body1, body2)
{
}

void BallJointBullet::setAnchor(const Vector4& anchor)
{
	if (!acceptFinite(isFinite(anchor), L"Setting joint anchor", L"anchor"))
		return;
	// Each pivot is relative to its own body: with unrotated bodies at x = 1 and x = 5, an anchor
	// at x = 3 becomes 2 and -2.
	const btVector3 p = toBt(anchor);
	m_constraint->setPivotA(m_constraint->getRigidBodyA().getWorldTransform().invXform(p));
	m_constraint->setPivotB(m_constraint->getRigidBodyB().getWorldTransform().invXform(p));
}

Vector4 BallJointBullet::getAnchor() const
{
	// Only body A's pivot is read, so the result follows that body.
	return fromBt(m_constraint->getRigidBodyA().getWorldTransform() * m_constraint->getPivotInA(), 1.0f);
}

}
