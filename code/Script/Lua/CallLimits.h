#pragma once

#include <cstdint>

struct lua_State;

namespace korvane
{
class Thread;
}

namespace korvane::script
{

/*! What one call from native code into scripts may spend, shared by every call nested in it on the
 * same thread, in whatever context: an instruction budget that Lua instructions and the C work done
 * for them (pattern steps, text crossing into native code, bytes allocated) are charged to, a time
 * limit for the work nothing charges, the C stack, and the thread's stop request. The outermost call
 * arms it; a script sees only the error that stops it.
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
		Thread,
		//! requestScriptStop: the program is ending.
		Program
	};

	//! Lua instructions one call from native code may run, nested calls included.
	static constexpr int64_t InstructionLimit = 10'000'000;

	//! Seconds of processor time one call may take, for work that is slow without being charged
	//! (comparing long strings).
	static constexpr int32_t TimeLimit = 2;

	//! Bytes of C stack one call may take at most; less on a thread with a small stack.
	static constexpr uint64_t StackAllowance = 4u << 20;

	//! Milliseconds of wall time after which a call of a builtin looks at the clock whatever it was charged.
	static constexpr int64_t LookInterval = 10;

	static CallLimits& current();

	//! Arms the limits for an outermost call, with the caller's frame as the stack's starting point.
	void arm(const void* frame);

	/*! Takes work off the budget, looking at the rest every so often and at the stack every time;
	 * false once the call has to stop. Work is never negative: what a charge computes beyond the
	 * range stops at its ends.
	 */
	bool spend(int64_t instructions);

	/*! spend for a call of a builtin or a native method, which C code may make without end and
	 * without running an instruction: also looks at the clock and the stop requests once
	 * LookInterval has passed since the last look (seen within a few calls), however little the
	 * calls were charged.
	 */
	bool spendOnCall(int64_t instructions);

	//! Looks at the clock, the stack and the stop requests; false once the call has to stop.
	bool check();

	Stop stopped() const { return m_stop; }

	//! Stopped by the budget, the time or the stack, which is the script's own doing.
	bool stoppedByLimit() const { return m_stop == Stop::Instructions || m_stop == Stop::Time || m_stop == Stop::Stack; }

	//! The error a stopped call raises.
	const char* message() const;

private:
	int64_t m_left = 0;
	int64_t m_sinceCheck = 0;
	int64_t m_start = 0;
	int64_t m_deadline = 0;
	//! Wall time (coarse, in nanoseconds) of the next look that spendOnCall makes.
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

}
