#pragma once

#include <cstdint>
#include "Core/Timer/Timer.h"
#include "Flash/Action/IActionVM.h"

namespace korvane::flash
{

/*! The interpreter of action byte code. Holds nothing between executions but its clock (GetTime)
 * and the guards of the execution in progress: untrusted code is stopped, with one warning line,
 * after c_actionBudget actions or when calls nest deeper than c_maxCallDepth; the stop ends every
 * nested execution of the same outermost call.
 */
class ActionVM1 : public IActionVM
{
	KORVANE_RTTI_CLASS;

public:
	//! Actions one outermost execution may run, nested calls included.
	static constexpr uint64_t c_actionBudget = 20000000;

	//! Executions that may be nested in one another.
	static constexpr int32_t c_maxCallDepth = 256;

	ActionVM1();

	void execute(ActionFrame* frame) override;

	//! Milliseconds since the interpreter was made.
	float getTimeMilliseconds() const;

private:
	Timer m_timer;
	int32_t m_depth = 0;
	uint64_t m_actionsLeft = 0;
	bool m_stopped = false;
};

}
