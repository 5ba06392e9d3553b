#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Framework/State/StateManager.h"
#include "Framework/State/UpdateControl.h"
#include "Framework/State/UpdateInfo.h"

namespace game::test
{

/*! The framework's state manager driven frame by frame with a clock the test sets: each frame
 * performs a pending transition (resetting the state's times), then updates the current state
 * once with one step. As in the application, the times do not advance in a frame that ends with
 * a state change pending.
 */
class StateMachine
{
public:
	explicit StateMachine(float step = 1.0f / 60.0f) : m_step(step)
	{
		info.m_simulationFrequency = 60;
		info.m_simulationDeltaTime = step;
	}

	~StateMachine() { manager->destroy(); }

	//! The first state is entered at once.
	void start(palisar::IState* state) { manager->enter(state); }

	//! One frame; the state's update result.
	int32_t frame()
	{
		if (manager->beginTransition())
		{
			manager->performTransition();
			info.m_stateTime = 0.0f;
			info.m_simulationTime = 0.0f;
		}
		korvane::Ref<palisar::IState> state = manager->getCurrent();
		info.m_simulationDeltaTime = m_step;
		const int32_t result = state ? state->update(manager, control, info) : 0;
		if (!manager->getPending())
		{
			info.m_stateTime += m_step;
			info.m_simulationTime += m_step;
			info.m_totalTime += m_step;
			++info.m_frame;
		}
		return result;
	}

	void frames(int32_t count)
	{
		for (int32_t i = 0; i < count; ++i)
			frame();
	}

	korvane::Ref<palisar::StateManager> manager = new palisar::StateManager();
	palisar::UpdateControl control;
	palisar::UpdateInfo info;

private:
	float m_step;
};

}
