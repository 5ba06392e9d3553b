#pragma once

#include "Core/Ref.h"
#include "Core/Thread/Semaphore.h"
#include "Framework/State/IState.h"
#include "Framework/State/IStateManager.h"

namespace palisar
{

/*! Holds the current state and the one asked for next. The first state is entered at once;
 * every later one waits as the pending state until the application performs the transition
 * at the start of a frame (beginTransition, then performTransition while the lock is held).
 */
class StateManager : public IStateManager
{
	KORVANE_RTTI_CLASS;

public:
	//! A state asked for while another is pending replaces it; the replaced one is never entered.
	void enter(IState* state) override;

	//! True with the lock held when a state is pending; false with the lock free otherwise.
	bool beginTransition();

	//! The current state leaves, the pending one enters; frees the lock beginTransition kept.
	bool performTransition();

	//! Frees the lock beginTransition kept without a transition; the pending state stays.
	void cancelTransition();

	//! The current state leaves; both are cleared.
	void destroy();

	korvane::Ref<IState> getCurrent();

	korvane::Ref<IState> getPending();

private:
	// Guards the current and the pending state.
	korvane::Semaphore m_lock;
	korvane::Ref<IState> m_current;
	korvane::Ref<IState> m_pending;
};

}
