/*
 * Lets a joint solve itself inside the library's solver. The library calls buildJacobian once per
 * step, which prepares the joint, and solveConstraintObsolete in each iteration, which runs the
 * joint's solve. During that call the joint reads velocities and gives impulses through the
 * methods below, which pick the solver bodies when they are set and the rigid bodies otherwise.
 */
#include <BulletDynamics/ConstraintSolver/btSolverBody.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include "Physics/Bullet/Conversion.h"
#include "Physics/Bullet/IJointSolver.h"
#include "Physics/Bullet/JointSolverConstraint.h"

namespace korvane::physics
{
namespace
{

// None of the library's own kinds, so no library code treats this object as one of its classes.
constexpr btTypedConstraintType SolverConstraintType = MAX_CONSTRAINT_TYPE;

}

JointSolverConstraint::JointSolverConstraint(btRigidBody& bodyA, btRigidBody& bodyB)
	: btTypedConstraint(SolverConstraintType, bodyA, bodyB)
{
}

JointSolverConstraint::JointSolverConstraint(btRigidBody& bodyA)
	: btTypedConstraint(SolverConstraintType, bodyA)
{
}

void JointSolverConstraint::buildJacobian()
{
	m_solveCount = 0;
	if (m_solver)
		m_solver->prepare();
}

void JointSolverConstraint::getInfo1(btConstraintInfo1* info)
{
	// Without rows the library's own row solver has nothing to do for this constraint; the work
	// happens in solveConstraintObsolete.
	info->m_numConstraintRows = 0;
	info->nub = 0;
}

void JointSolverConstraint::getInfo2(btConstraintInfo2* info)
{
}

void JointSolverConstraint::solveConstraintObsolete(btSolverBody& bodyA, btSolverBody& bodyB, btScalar timeStep)
{
	++m_solveCount;
	if (!m_solver)
		return;
	// Set for the length of solve alone: the references belong to this call, and their presence is
	// what switches the velocity and impulse methods to the solver bodies.
	m_solverBodies[0] = &bodyA;
	m_solverBodies[1] = &bodyB;
	m_solver->solve(timeStep);
	m_solverBodies[0] = nullptr;
	m_solverBodies[1] = nullptr;
}

void JointSolverConstraint::setParam(int num, btScalar value, int axis)
{
	// 1 to 4 are the library's numbers for ERP, stop ERP, CFM and stop CFM; other numbers are
	// ignored here and read back as 0.
	if (num >= 1 && num <= 4)
		m_params[num - 1] = value;
}

btScalar JointSolverConstraint::getParam(int num, int axis) const
{
	return (num >= 1 && num <= 4) ? m_params[num - 1] : 0.0f;
}

btRigidBody& JointSolverConstraint::getBody(int index) const
{
	return index == 0 ? const_cast<btRigidBody&>(getRigidBodyA()) : const_cast<btRigidBody&>(getRigidBodyB());
}

Vector4 JointSolverConstraint::getVelocityAt(int index, const Vector4& worldPoint) const
{
	const btRigidBody& body = getBody(index);
	const btVector3 r = toBt(worldPoint) - body.getCenterOfMassPosition();
	btVector3 velocity(0.0f, 0.0f, 0.0f);
	// This also covers the library's fixed body, which stands in when the joint has only one.
	if (body.getInvMass() == 0.0f)
		return fromBt(velocity, 0.0f);
	if (const btSolverBody* solverBody = m_solverBodies[index])
	{
		// The library keeps this step's forces (gravity) apart from the solver velocity until it
		// writes the bodies back; the joint has always seen them as part of the velocity.
		solverBody->getVelocityInLocalPointObsolete(r, velocity);
		velocity += solverBody->m_externalForceImpulse + solverBody->m_externalTorqueImpulse.cross(r);
	}
	else
		velocity = body.getVelocityInLocalPoint(r);
	return fromBt(velocity, 0.0f);
}

Vector4 JointSolverConstraint::getAngularVelocity(int index) const
{
	const btRigidBody& body = getBody(index);
	btVector3 velocity(0.0f, 0.0f, 0.0f);
	if (body.getInvMass() == 0.0f)
		return fromBt(velocity, 0.0f);
	if (const btSolverBody* solverBody = m_solverBodies[index])
	{
		solverBody->getAngularVelocity(velocity);
		velocity += solverBody->m_externalTorqueImpulse;
	}
	else
		velocity = body.getAngularVelocity();
	return fromBt(velocity, 0.0f);
}

void JointSolverConstraint::applyImpulse(int index, const Vector4& worldPoint, const Vector4& impulse)
{
	btRigidBody& body = getBody(index);
	if (body.getInvMass() == 0.0f)
		return;
	const btVector3 r = toBt(worldPoint) - body.getCenterOfMassPosition();
	const btVector3 j = toBt(impulse);
	// The solver body takes velocity changes rather than impulses, hence the inverse mass and
	// inertia. With inverse mass 0.5, j = (0, 4, 0) and r = (1, 0, 0), the linear change is (0, 2,
	// 0) and the inertia multiplies (0, 0, 4).
	if (btSolverBody* solverBody = m_solverBodies[index])
		solverBody->internalApplyImpulse(j * body.getInvMass(), body.getInvInertiaTensorWorld() * r.cross(j), 1.0f);
	else
		body.applyImpulse(j, r);
}

void JointSolverConstraint::applyAngularImpulse(int index, const Vector4& impulse)
{
	btRigidBody& body = getBody(index);
	if (body.getInvMass() == 0.0f)
		return;
	const btVector3 j = toBt(impulse);
	if (btSolverBody* solverBody = m_solverBodies[index])
		solverBody->internalApplyImpulse(btVector3(0.0f, 0.0f, 0.0f), body.getInvInertiaTensorWorld() * j, 1.0f);
	else
		body.applyTorqueImpulse(j);
}

}
