/*
 * Switches between states under one lock, which beginTransition may hand on, still held, to
 * performTransition or cancelTransition.
 */
#include "Framework/State/StateManager.h"

#include "Core/Thread/ScopedLock.h"

using namespace korvane;

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.StateManager", StateManager, IStateManager)

void StateManager::enter(IState* state)
{
	ScopedLock lock(m_lock);
	// With a state running, a null request just empties the pending slot, so beginTransition then
	// finds nothing to do.
	if (m_current)
		m_pending = state;
	else
	{
		m_current = state;
		if (m_current)
			m_current->enter();
	}
}

bool StateManager::beginTransition()
{
	m_lock.wait();
	if (m_pending)
		return true;
	m_lock.release();
	return false;
}

bool StateManager::performTransition()
{
	if (m_current)
	{
		m_current->leave();
		m_current = nullptr;
	}
	// The move empties the pending slot; otherwise the next beginTransition would report the same
	// state again.
	m_current = std::move(m_pending);
	if (m_current)
		m_current->enter();
	m_lock.release();
	return true;
}

void StateManager::cancelTransition()
{
	m_lock.release();
}

// A pending state is dropped without being entered, so it gets no leave call either.
void StateManager::destroy()
{
	ScopedLock lock(m_lock);
	if (m_current)
		m_current->leave();
	m_current = nullptr;
	m_pending = nullptr;
}

Ref<IState> StateManager::getCurrent()
{
	ScopedLock lock(m_lock);
	return m_current;
}

Ref<IState> StateManager::getPending()
{
	ScopedLock lock(m_lock);
	return m_pending;
}

}
