#pragma once

#include "Physics/CollisionListener.h"

namespace korvane::physics
{

/*! Calls one member function of an object for every collision. The object is not referenced:
 * it owns the body the listener is attached to, so it outlives the deliveries.
 */
template <typename T>
class MethodCollisionListener : public CollisionListener
{
public:
	using Method = void (T::*)(const CollisionInfo& collisionInfo);

	MethodCollisionListener(T* object, Method method) : m_object(object), m_method(method) {}

	void notify(const CollisionInfo& collisionInfo) override
	{
		(m_object->*m_method)(collisionInfo);
	}

private:
	T* m_object;
	Method m_method;
};

template <typename T>
Ref<CollisionListener> createCollisionListener(T* object, typename MethodCollisionListener<T>::Method method)
{
	return Ref<CollisionListener>(new MethodCollisionListener<T>(object, method));
}

}
