#pragma once

#include "Core/Math/Transform.h"
#include "Core/Object.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"
#include "Physics/CollisionListener.h"

namespace korvane::physics
{

struct CollisionInfo;

/*! A simulated body. It starts outside the simulation (isEnable false); its owner places it and
 * enables it. The user object is the owner, not referenced, so listeners can find their entity.
 */
class Body : public Object
{
	KORVANE_RTTI_CLASS;

public:
	~Body() override;

	//! Takes the body out of the world for good; afterwards it may only be released.
	virtual void destroy() = 0;

	virtual void setTransform(const Transform& transform) = 0;

	virtual Transform getTransform() const = 0;

	virtual void setActive(bool active) = 0;

	virtual bool isActive() const = 0;

	virtual void setEnable(bool enable) = 0;

	virtual bool isEnable() const = 0;

	void addCollisionListener(CollisionListener* listener);

	void notifyCollisionListeners(const CollisionInfo& collisionInfo);

	Object* getUserObject() const { return m_userObject; }

	void setUserObject(Object* userObject) { m_userObject = userObject; }

private:
	RefArray<CollisionListener> m_listeners;
	Object* m_userObject = nullptr;
};

}
