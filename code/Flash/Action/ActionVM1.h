#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include "Core/Timer/Timer.h"
#include "Flash/Action/IActionVM.h"

namespace korvane::flash
{

class ActionContext;

/*! The interpreter of action byte code. Holds nothing between executions but its clock (GetTime)
 * and the guards of the execution in progress: untrusted code is stopped, with one warning line,
 * after c_actionBudget actions, after c_workBudget units of text built and elements moved, when it
 * builds a text longer than ActionValue::c_maxTextLength, or when calls nest deeper than
 * c_maxCallDepth; the stop ends every nested execution of the same outermost call. Trace output
 * is bounded too: lines beyond c_maxTraceLines or c_maxTraceLength code units are dropped, with
 * one warning line.
 *
 * A budget is one outermost execution, or everything between beginBudget and endBudget: the
 * player runs a whole movie frame (its actions, events and intervals) in one budget, so a frame
 * cannot do more work than one execution could, however many clips it has. A budget also lasts at
 * most c_timeBudget seconds of the thread's processor time (read every c_clockInterval actions), so
 * that actions which cost much each (lookups through long chains, warnings) bound a frame's time
 * as well as cheap ones do; work charged inside native calls reads it too (every c_clockWork
 * units), so that no one call runs much past the limit. While an execution or a budget is open,
 * the interpreter is the one chargeRunningScript charges on its thread. The clock can be
 * replaced, so that tests are not at the machine's mercy.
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

	//! Actions between two readings of the clock.
	static constexpr uint64_t c_clockInterval = 4096;

	//! Work units, and one more for each charge, between two readings of the clock inside native calls.
	static constexpr uint64_t c_clockWork = 65536;

	//! Seconds on a clock that only moves forward.
	using Clock = std::function<double()>;

	ActionVM1();

	//! The clock the time budget is measured on; empty gives back the system's own.
	void setClock(Clock clock) { m_clock = std::move(clock); }

	void execute(ActionFrame* frame) override;

	void beginBudget(ActionContext* context) override;

	void endBudget() override;

	bool chargeWork(uint64_t units) override;

	bool admitText(uint64_t length) override;

	bool paceWork(uint64_t units) override;

	//! Writes a Trace action's line to the debug log while the budget's trace output lasts.
	void trace(const std::wstring& text);

	//! Milliseconds since the interpreter was made.
	float getTimeMilliseconds() const;

	//! True once the current budget's script has been stopped.
	bool isStopped() const { return m_stopped; }

private:
	// A fresh budget: nothing spent, nothing stopped.
	void resetBudget();

	// Stops the budget's script with one warning line.
	void stop(const std::wstring& reason);

	// Stops the script when the budget has run longer than its time; true when it did.
	bool stopOverTime();

	// A warning of the interpreter, through the executing context when there is one.
	void warn(const std::wstring& line) const;

	double readClock() const;

	Timer m_timer;
	Clock m_clock;
	double m_budgetStart = 0.0;
	ActionContext* m_context = nullptr;
	int32_t m_depth = 0;
	bool m_budgetOpen = false;
	uint64_t m_actionsLeft = 0;
	uint64_t m_workLeft = 0;
	uint64_t m_workSinceClock = 0;
	// The interpreter whose script ran on this thread before the open budget began.
	IActionVM* m_outerRunning = nullptr;
	uint32_t m_traceLines = 0;
	uint64_t m_traceLength = 0;
	bool m_traceStopped = false;
	bool m_stopped = false;
};

}
