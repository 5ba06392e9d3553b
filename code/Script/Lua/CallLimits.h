#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Core/Thread/Thread.h"
#include "Core/Timer/FrameBudget.h"
#include "Core/Timer/StepCountdown.h"
#include "Core/Timer/TimeLimit.h"

struct lua_State;

namespace korvane::script
{

/*! What one call from native code into scripts may spend, shared by every call nested in it on the
 * same thread, in whatever context: an instruction budget that Lua instructions and the C work done
 * for them (pattern steps, text crossing into native code, bytes allocated) are charged to, a time
 * limit kept by the thread's processor clock, the C stack, and the stop requests of the thread and
 * the program. The outermost call arms it; a script sees only the error that stops it. Inside a
 * frame (FrameBudget) the call's time ends where the frame's does, if that comes first, and where the
 * frame's share of one call does (FrameBudget::callSeconds), if it gives one.
 *
 * The charges are estimates and may be wrong; the time limit does not depend on them: every loop
 * that runs for a script (the VM's hook, each loop of ours in C) calls look() after a bounded
 * amount of work, well below a millisecond, and look() sees the deadline within a few milliseconds
 * (the coarse clock's tick) and the stop requests at once.
 *
 * Private to the Lua binding: one per thread, reached through current().
 */
class CallLimits
{
public:
	enum class Stop
	{
		None,
		Instructions,
		Time,
		Stack,
		//! The frame's script time is spent (FrameBudget).
		Frame,
		//! The call took the share of the frame one call may take while frames are spent close together.
		Share,
		Thread,
		//! requestScriptStop: the program is ending.
		Program
	};

	//! Lua instructions one call from native code may run, nested calls included.
	static constexpr int64_t InstructionLimit = 10'000'000;

	//! Seconds of the thread's processor time one call may take, whatever it was charged.
	static constexpr int32_t TimeLimit = 2;

	//! Bytes of C stack one call may take at most; less on a thread with a small stack.
	static constexpr uint64_t StackAllowance = 4u << 20;

	//! Nanoseconds of wall time between two full looks (the stop requests, the stack, the deadline).
	static constexpr int64_t LookInterval = 1'000'000;

	//! Inline: every call into scripts and every visit of the hook reaches it.
	static CallLimits& current() { return s_current; }

	/*! Arms the limits for an outermost call, with the caller's stack frame as the stack's starting
	 * point, and within the budget of the frame open on the thread, if any (FrameBudget::current()),
	 * which admitted the call for `spender`. Reads no clock unless `preciseStart`: the processor clock
	 * is read at the first full look, and what was done before it (work well below a millisecond,
	 * unless the state holds long blocks) is not counted.
	 */
	void arm(const void* stackFrame, FrameBudget* frame, bool preciseStart, FrameBudget::Spender* spender = nullptr);

	/*! Takes work off the budget, looking at the rest every so often and at the stack every time;
	 * false once the call has to stop. Work is never negative: what a charge computes beyond the
	 * range stops at its ends. Reads no clock: the allocator charges through it.
	 */
	bool spend(int64_t instructions);

	//! spend for a call of a builtin or a native method, which also looks at the limits every few calls.
	bool spendOnCall(int64_t instructions);

	/*! For every step of a loop: false once the call has to stop. Reads the coarse clock (a few
	 * nanoseconds) and the stop requests, and makes a full look (check) once LookInterval has passed.
	 */
	bool look()
	{
		const bool requested = s_programStopping.load(std::memory_order_relaxed) || (m_thread && m_thread->stopped());
		if (!requested && korvane::TimeLimit::coarseNow() < m_nextLook)
			return m_stop == Stop::None;
		return check();
	}

	//! Looks at the stop requests, the budget, the stack and the deadline; false once the call has to stop.
	bool check();

	Stop stopped() const { return m_stop; }

	/*! Stopped by the budget, its own time or the stack, which is the script's own doing. The stop
	 * of a frame whose time ran out is not: the frame charges whoever spent it. Nor is a stop at the
	 * call's share, which its outermost call's script takes as final.
	 */
	bool stoppedByLimit() const { return m_stop == Stop::Instructions || m_stop == Stop::Time || m_stop == Stop::Stack; }

	//! The error a stopped call raises.
	const char* message() const;

	/*! Nanoseconds the outermost call in a frame has taken so far, for its frame's share (FrameBudget),
	 * from its first full look on, which reads the thread's processor clock: once the call ran a
	 * millisecond, the processor time the thread spent since, so that neither a wait for the processor
	 * nor the thread's work before the call counts; before, the coarse clock's time. A call too short to
	 * look counts nothing: reading a clock would cost more than such a call. Reads the processor clock
	 * of a call that ran a millisecond.
	 */
	int64_t measured() const;

private:
	friend void requestScriptStop(bool requested);
	friend bool scriptStopRequested();

	static constinit thread_local CallLimits s_current;

	//! Lock-free, so that a signal handler may set it.
	static std::atomic<bool> s_programStopping;
	static_assert(std::atomic<bool>::is_always_lock_free);

	korvane::TimeLimit m_time;
	//! The budget of the frame the call runs in, or null; the spender it was admitted for, and when.
	FrameBudget* m_frame = nullptr;
	FrameBudget::Spender* m_spender = nullptr;
	//! The call ran on past the frame's end, to its script's even share (FrameBudget::grace).
	bool m_graced = false;
	//! Nanoseconds the call may take in all as its frame's share (FrameBudget::callSeconds); 0 for none.
	int64_t m_share = 0;
	//! Of a call in a frame: the thread's processor clock at its first full look, -1 before it.
	int64_t m_cpuStart = -1;
	int64_t m_left = 0;
	int64_t m_sinceCheck = 0;
	//! Coarse wall time of the first full look of the call, 0 before it, and of the next one.
	int64_t m_firstLook = 0;
	int64_t m_nextLook = 0;
	uint32_t m_calls = 0;
	uintptr_t m_stackLimit = 0;
	Thread* m_thread = nullptr;
	bool m_threadKnown = false;
	Stop m_stop = Stop::None;

	bool stop(Stop reason);
};

//! For C functions the scripts call: charges work to the running call; raises the stop as a Lua error.
void chargeWork(lua_State* state, int64_t instructions);

//! chargeWork for entering a builtin or a native method (CallLimits::spendOnCall).
void chargeCall(lua_State* state, int64_t instructions);

//! CallLimits::look for a loop of C code that runs for a script; raises the stop as a Lua error.
void lookAtLimits(lua_State* state);

/*! Counts the steps of a loop in C code, each of bounded work, and looks at the limits every
 * StepsPerLook of them (StepCountdown): the time limit holds however the loop's work was charged.
 */
class LoopSteps
{
public:
	//! Steps between two looks: a step is a few nanoseconds of work, a look about ten.
	static constexpr int32_t StepsPerLook = 256;

	explicit LoopSteps(lua_State* state) : m_state(state) {}

	//! `count` steps at once, for work done in one piece (a scan of a bounded length).
	void step(int64_t count = 1)
	{
		if (m_steps.step(count))
			lookAtLimits(m_state);
	}

	void lookNow()
	{
		m_steps.restart();
		lookAtLimits(m_state);
	}

private:
	lua_State* m_state;
	StepCountdown m_steps{ StepsPerLook };
};

/*! memcmp of two byte runs in pieces, with a look at the limits between them: a comparison of two
 * long texts is one piece of work for the script but may take milliseconds.
 */
int compareBytes(LoopSteps& steps, const void* a, const void* b, size_t length);

}
