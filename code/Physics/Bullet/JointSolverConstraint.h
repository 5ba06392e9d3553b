#pragma once

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include "Core/Math/Vector4.h"

struct btSolverBody;

namespace korvane::physics
{

class IJointSolver;

/*! A library constraint that adds no rows of its own and hands the solver's calls to a joint.
 *
 * The library writes its solver bodies' velocities back over the rigid bodies after the
 * iterations, so an impulse given to a rigid body inside an iteration would be lost: while the
 * solver runs, velocities are read from and impulses given to the solver bodies it passed, and
 * the velocities include the step's forces, which the library adds only at the write-back.
 * Outside a solve (a joint driven by hand) they go to the rigid bodies.
 */
class JointSolverConstraint : public btTypedConstraint
{
public:
	JointSolverConstraint(btRigidBody& bodyA, btRigidBody& bodyB);

	//! The library's fixed world body stands in for the second body.
	explicit JointSolverConstraint(btRigidBody& bodyA);

	void setSolver(IJointSolver* solver) { m_solver = solver; }

	void buildJacobian() override;

	void getInfo1(btConstraintInfo1* info) override;

	void getInfo2(btConstraintInfo2* info) override;

	void solveConstraintObsolete(btSolverBody& bodyA, btSolverBody& bodyB, btScalar timeStep) override;

	//! Kept and answered; the joint's own solving does not use them.
	void setParam(int num, btScalar value, int axis = -1) override;

	btScalar getParam(int num, int axis = -1) const override;

	//! Velocity of body 0 (A) or 1 (B) at a world point, zero for a body without mass.
	Vector4 getVelocityAt(int index, const Vector4& worldPoint) const;

	Vector4 getAngularVelocity(int index) const;

	//! An impulse at a world point of body 0 or 1; nothing for a body without mass.
	void applyImpulse(int index, const Vector4& worldPoint, const Vector4& impulse);

	void applyAngularImpulse(int index, const Vector4& impulse);

	//! Solver iterations seen since the last buildJacobian.
	int getSolveCount() const { return m_solveCount; }

private:
	IJointSolver* m_solver = nullptr;
	btSolverBody* m_solverBodies[2] = { nullptr, nullptr };
	btScalar m_params[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
	int m_solveCount = 0;

	btRigidBody& getBody(int index) const;
};

}
