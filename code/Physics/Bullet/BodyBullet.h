#pragma once

#include <cstdint>
#include "Physics/Bullet/IWorldCallback.h"

class btCollisionShape;
class btRigidBody;

namespace korvane::physics
{

/*! What static and dynamic bodies share over one library body: entering and leaving the world
 * and destruction, all through the manager's callback.
 */
template <typename Base>
class BodyBullet : public Base
{
public:
	BodyBullet(IWorldCallback* callback, btRigidBody* rigidBody, btCollisionShape* shape, uint32_t group)
		: m_callback(callback)
		, m_body(rigidBody)
		, m_shape(shape)
		, m_group(group)
	{
	}

	~BodyBullet() override
	{
		BodyBullet::destroy();
	}

	void destroy() override
	{
		if (m_callback)
		{
			m_callback->destroyBody(this, m_body, m_shape);
			m_callback = nullptr;
		}
		m_body = nullptr;
		m_shape = nullptr;
		m_enable = false;
	}

	void setEnable(bool enable) override
	{
		if (enable == m_enable || !m_callback)
			return;
		if (enable)
			m_callback->insertBody(m_body);
		else
			m_callback->removeBody(m_body);
		m_enable = enable;
	}

	bool isEnable() const override
	{
		return m_enable;
	}

	//! The manager that made the body; null once destroyed.
	const IWorldCallback* getWorldCallback() const { return m_callback; }

	btRigidBody* getBtRigidBody() const { return m_body; }

	btCollisionShape* getBtCollisionShape() const { return m_shape; }

	uint32_t getGroup() const { return m_group; }

	//! The body's slot in the manager's list, which the manager keeps so that removal needs no search.
	uint32_t getListIndex() const { return m_listIndex; }

	void setListIndex(uint32_t listIndex) { m_listIndex = listIndex; }

protected:
	IWorldCallback* m_callback;
	btRigidBody* m_body;
	btCollisionShape* m_shape;
	uint32_t m_group;
	bool m_enable = false;
	uint32_t m_listIndex = 0;
};

}
