#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include "Core/Timer/StepCountdown.h"
#include "Core/Timer/TimeLimit.h"
#include "Core/Timer/Timer.h"
#include "Flash/Action/IActionVM.h"

namespace korvane::flash
{

class ActionContext;

/*! The interpreter of action byte code. Holds nothing between executions but its clock (GetTime)
 * and the guards of the execution in progress: untrusted code is stopped, with one warning line,
 * after c_actionBudget actions, after c_workBudget units of text built and elements moved, when it
 * builds a text longer than ActionValue::c_maxTextLength or one that would take its movie past its
 * bound of text (ActionContext::c_maxText), or when calls nest deeper than
 * c_maxCallDepth; the stop ends every nested execution of the same outermost call. Trace output
 * is bounded too: lines beyond c_maxTraceLines or c_maxTraceLength code units are dropped, with
 * one warning line.
 *
 * A budget is one outermost execution, or everything between beginBudget and endBudget: the
 * player runs a whole movie frame (its actions, events and intervals) in one budget, so a frame
 * cannot do more work than one execution could, however many clips it has. A budget also lasts at
 * most c_timeBudget seconds of the thread's processor time, kept by the clock (TimeLimit), not by
 * what the work is estimated to cost: the deadline is looked at before every action that reaches
 * beyond the operand stack, once every c_stepsPerLook steps of those on the stack alone (which
 * cost nanoseconds, as a look does), at every charge of work and wherever native code asks
 * (checkTime), so that a stop comes within one action and a few microseconds, or one step of a
 * native's loop, of the deadline. While an execution or a budget is open,
 * the interpreter is the one chargeRunningScript and checkRunningScriptTime ask on its thread.
 * Tests may measure the budget on a clock of their own instead, read at each of those looks.
 *
 * The interpreter's own warning lines (a stopped script, trace output cut) go through the
 * executing context, which writes each line once per movie.
 */
class ActionVM1 : public IActionVM
{
	KORVANE_RTTI_CLASS;

public:
	//! Actions one outermost execution may run, nested calls included.
	static constexpr uint64_t c_actionBudget = 20000000;

	//! Code units of text built and array elements moved in one budget.
	static constexpr uint64_t c_workBudget = 16 * 1024 * 1024;

	//! Trace lines, and their code units, written in one budget.
	static constexpr uint32_t c_maxTraceLines = 1000;
	static constexpr uint64_t c_maxTraceLength = 256 * 1024;

	//! Executions that may be nested in one another.
	static constexpr int32_t c_maxCallDepth = 256;

	//! Seconds of processor time one budget may use.
	static constexpr double c_timeBudget = 0.1;

	//! Steps of actions on the stack alone between two looks at the deadline: an action is one step.
	static constexpr int64_t c_stepsPerLook = 256;

	//! Bytes of an action's data that count as one more step.
	static constexpr uint32_t c_dataBytesPerStep = 16;

	//! Seconds on a clock that only moves forward.
	using Clock = std::function<double()>;

	ActionVM1();

	//! The clock the time budget is measured on, read at every look at the deadline; empty gives back the thread's processor time.
	void setClock(Clock clock) { m_clock = std::move(clock); }

	void execute(ActionFrame* frame) override;

	void beginBudget(ActionContext* context) override;

	void endBudget() override;

	bool chargeWork(uint64_t units) override;

	bool admitText(uint64_t length) override;

	bool checkTime() override;

	void stopScript(const std::wstring& reason) override { stop(reason); }

	//! Writes a Trace action's line to the debug log while the budget's trace output lasts.
	void trace(std::wstring_view text);

	//! Milliseconds since the interpreter was made.
	float getTimeMilliseconds() const;

	//! True once the current budget's script has been stopped.
	bool isStopped() const { return m_stopped; }

private:
	// A fresh budget: nothing spent, nothing stopped.
	void resetBudget();

	// Stops the budget's script with one warning line.
	void stop(const std::wstring& reason);

	// True once the budget has run its time: cheap on the thread's clock, yet as costly as an action on the stack.
	bool timeUp() { return m_clock ? testClockTimeUp() : m_limit.reached(); }

	bool testClockTimeUp() const;

	// Stops the script for having run out of time.
	void stopOverTime();

	// A warning of the interpreter, through the executing context when there is one.
	void warn(const std::wstring& line) const;

	Timer m_timer;
	Clock m_clock;
	TimeLimit m_limit;
	// Steps of actions until the next look at the deadline.
	StepCountdown m_lookSteps{ c_stepsPerLook };
	// The budget's start on the test clock.
	double m_budgetStart = 0.0;
	ActionContext* m_context = nullptr;
	int32_t m_depth = 0;
	bool m_budgetOpen = false;
	uint64_t m_actionsLeft = 0;
	uint64_t m_workLeft = 0;
	// The interpreter whose script ran on this thread before the open budget began.
	IActionVM* m_outerRunning = nullptr;
	uint32_t m_traceLines = 0;
	uint64_t m_traceLength = 0;
	bool m_traceStopped = false;
	bool m_stopped = false;
};

}
