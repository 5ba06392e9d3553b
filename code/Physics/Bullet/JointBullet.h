#pragma once

#include "Core/Ref.h"
#include "Physics/Body.h"
#include "Physics/Bullet/IJointSolver.h"
#include "Physics/Bullet/IWorldCallback.h"

namespace korvane::physics
{

/*! What every joint shares over one library constraint: its bodies, entering and leaving the
 * world and destruction through the manager's callback. Its solver callbacks do nothing; a joint
 * that solves itself replaces them.
 */
template <typename Base, typename Constraint>
class JointBullet : public Base, public IJointSolver
{
public:
	JointBullet(IWorldCallback* callback, Constraint* constraint, Body* body1, Body* body2)
		: m_callback(callback)
		, m_constraint(constraint)
		, m_body1(body1)
		, m_body2(body2)
	{
	}

	~JointBullet() override
	{
		JointBullet::destroy();
	}

	void destroy() override
	{
		if (m_callback)
		{
			m_callback->destroyConstraint(this, m_constraint);
			m_callback = nullptr;
		}
		m_constraint = nullptr;
		m_body1 = nullptr;
		m_body2 = nullptr;
		m_enable = false;
	}

	Ref<Body> getBody1() const override
	{
		return m_body1;
	}

	Ref<Body> getBody2() const override
	{
		return m_body2;
	}

	void setEnable(bool enable) override
	{
		if (enable == m_enable || !m_callback)
			return;
		if (enable)
			m_callback->insertConstraint(m_constraint);
		else
			m_callback->removeConstraint(m_constraint);
		m_enable = enable;
	}

	bool isEnable() const override
	{
		return m_enable;
	}

	void prepare() override
	{
	}

	void solve(float timeStep) override
	{
	}

	Constraint* getConstraint() const { return m_constraint; }

protected:
	IWorldCallback* m_callback;
	Constraint* m_constraint;
	Ref<Body> m_body1;
	Ref<Body> m_body2;
	bool m_enable = false;
};

}
