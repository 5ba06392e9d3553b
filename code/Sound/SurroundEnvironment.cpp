/*
 * Keeps the listener's transform together with its inverse and hands both out by value, so a
 * caller works on its own copy once the lock is released.
 */
#include "Core/Thread/ScopedLock.h"
#include "Sound/SurroundEnvironment.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.SurroundEnvironment", SurroundEnvironment, Object)

SurroundEnvironment::SurroundEnvironment(float maxDistance, float innerRadius, bool fullSurround)
	: m_maxDistance(maxDistance)
	, m_innerRadius(innerRadius)
	, m_fullSurround(fullSurround)
{
}

void SurroundEnvironment::setListenerTransform(const Transform& transform)
{
	// Inverted before the lock is taken, so a reader waits for two assignments at most.
	const Transform inverse = transform.inverse();
	ScopedLock lock(m_lock);
	m_listenerTransform = transform;
	m_listenerTransformInv = inverse;
}

Transform SurroundEnvironment::getListenerTransform() const
{
	ScopedLock lock(m_lock);
	return m_listenerTransform;
}

Transform SurroundEnvironment::getListenerTransformInv() const
{
	ScopedLock lock(m_lock);
	return m_listenerTransformInv;
}

}
