#pragma once

#include <atomic>
#include "Core/Math/Transform.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Thread/CriticalSection.h"

namespace korvane::sound
{

/*! The listener and the speaker set-up that every surround filter shares. The main thread sets
 * the listener once per frame while the mixer reads it, so the transforms are copied under a
 * short lock and the distances are atomic.
 */
class SurroundEnvironment : public Object
{
	KORVANE_RTTI_CLASS;

public:
	SurroundEnvironment(float maxDistance, float innerRadius, bool fullSurround);

	void setMaxDistance(float maxDistance) { m_maxDistance.store(maxDistance, std::memory_order_relaxed); }

	float getMaxDistance() const { return m_maxDistance.load(std::memory_order_relaxed); }

	void setInnerRadius(float innerRadius) { m_innerRadius.store(innerRadius, std::memory_order_relaxed); }

	float getInnerRadius() const { return m_innerRadius.load(std::memory_order_relaxed); }

	bool getFullSurround() const { return m_fullSurround; }

	//! Stores the listener's transform and its inverse.
	void setListenerTransform(const Transform& transform);

	Transform getListenerTransform() const;

	Transform getListenerTransformInv() const;

private:
	std::atomic<float> m_maxDistance;
	std::atomic<float> m_innerRadius;
	const bool m_fullSurround;
	// Guards the listener transform and its inverse, which are set and read as a pair.
	mutable CriticalSection m_lock;
	Transform m_listenerTransform;
	Transform m_listenerTransformInv;
};

}
