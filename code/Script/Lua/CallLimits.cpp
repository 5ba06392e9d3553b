#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <pthread.h>
#include "Core/Io/Utf8Encoding.h"
#include "Core/Thread/Thread.h"
#include "Core/Thread/ThreadManager.h"
#include "Script/Lua/CallLimits.h"
#include "Script/ScriptStop.h"

namespace korvane::script
{
namespace
{

//! Charged work between two looks at the budget and the stack.
constexpr int64_t CheckInterval = 100'000;

//! Calls of builtins between two looks; a power of two.
constexpr uint32_t CallsPerLook = 8;

//! Nanoseconds of wall time a call runs before it looks for its thread, to see the thread's stop request.
constexpr int64_t ThreadLookAfter = 1'000'000;

//! Bytes compareBytes compares between two looks, and the steps they count as.
constexpr size_t ComparedPiece = 64 * 1024;
constexpr int64_t StepsPerPiece = LoopSteps::StepsPerLook;

//! The lowest address of this thread's stack; 0 when the system does not say.
thread_local uintptr_t t_stackBottom = 1;

const std::string s_instructionsMessage = "script stopped after " + std::to_string(CallLimits::InstructionLimit) + " instructions";
const std::string s_timeMessage = "script stopped after " + std::to_string(CallLimits::TimeLimit) + " seconds";

uintptr_t stackBottom()
{
	if (t_stackBottom != 1)
		return t_stackBottom;
	t_stackBottom = 0;
	pthread_attr_t attributes;
	if (pthread_getattr_np(pthread_self(), &attributes) == 0)
	{
		void* bottom = nullptr;
		size_t size = 0;
		if (pthread_attr_getstack(&attributes, &bottom, &size) == 0)
			t_stackBottom = reinterpret_cast<uintptr_t>(bottom);
		pthread_attr_destroy(&attributes);
	}
	return t_stackBottom;
}

}

std::atomic<bool> CallLimits::s_programStopping{ false };

void requestScriptStop(bool requested)
{
	CallLimits::s_programStopping.store(requested, std::memory_order_relaxed);
}

bool scriptStopRequested()
{
	return CallLimits::s_programStopping.load(std::memory_order_relaxed);
}

constinit thread_local CallLimits CallLimits::s_current;

void CallLimits::arm(const void* stackFrame, FrameBudget* frame, bool preciseStart, FrameBudget::Spender* spender)
{
	m_spender = spender;
	m_graced = false;
	m_cpuStart = -1;
	m_left = InstructionLimit;
	m_sinceCheck = 0;
	// The thread's processor time: a loaded machine that leaves the thread waiting must not stop
	// a script that did little work. A frame's budget no longer than a call's own ends every call
	// in it first, and needs no clock read for the call, unless the frame gives each call a share.
	m_frame = frame;
	const double share = m_frame ? std::min(m_frame->callSeconds(), double(TimeLimit)) : 0.0;
	m_share = int64_t(share * 1e9);
	const double own = share > 0.0 ? share : double(TimeLimit);
	if (share <= 0.0 && m_frame && m_frame->seconds() <= double(TimeLimit))
		m_time.clear();
	else if (preciseStart)
		m_time.start(own);
	else
		m_time.startLazily(own);
	if (m_frame)
		m_time.bound(m_frame->limit());
	// Most calls are short: the wall clock is read first by the first full look, which comes at once.
	m_firstLook = 0;
	m_nextLook = 0;
	m_stop = Stop::None;
	m_thread = nullptr;
	m_threadKnown = false;

	// Half of what is left below the caller, at most the allowance: the rest stays for the code
	// that runs between two checks and for unwinding.
	const uintptr_t top = reinterpret_cast<uintptr_t>(stackFrame);
	const uintptr_t bottom = stackBottom();
	uint64_t allowance = StackAllowance;
	if (bottom != 0 && bottom < top && (top - bottom) / 2 < allowance)
		allowance = (top - bottom) / 2;
	m_stackLimit = top > allowance ? top - allowance : 0;
}

bool CallLimits::spend(int64_t instructions)
{
	// Saturating: a charge never credits the budget and never wraps around.
	instructions = std::max<int64_t>(instructions, 0);
	m_left = m_left > instructions ? m_left - instructions : 0;
	m_sinceCheck += std::min(instructions, CheckInterval);
	if (m_stop != Stop::None)
		return false;
	// Work that calls back into scripts nests C frames without running an instruction in between.
	if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < m_stackLimit)
		return stop(Stop::Stack);
	if (m_left > 0 && m_sinceCheck < CheckInterval)
		return true;
	m_sinceCheck = 0;
	return check();
}

bool CallLimits::spendOnCall(int64_t instructions)
{
	if (!spend(instructions))
		return false;
	// Even the coarse clock costs as much as a small call: it is read on every few calls.
	if ((++m_calls & (CallsPerLook - 1)) != 0)
		return true;
	return look();
}

bool CallLimits::check()
{
	if (m_stop != Stop::None)
		return false;
	if (s_programStopping.load(std::memory_order_relaxed))
		return stop(Stop::Program);
	if (m_left <= 0)
		return stop(Stop::Instructions);
	if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < m_stackLimit)
		return stop(Stop::Stack);
	if (m_time.reached())
	{
		// The call's own limit, else the frame's, which the frame's limit may see a tick later.
		if (!m_frame || !m_frame->spentByClock())
			return stop(m_share > 0 ? Stop::Share : Stop::Time);
		// A script that took less than an even share of the frame is not stopped for what others
		// spent: it runs on to its share, once, and the frame ends that much later.
		const int64_t running = measured();
		if (!m_graced && m_spender)
		{
			m_graced = true;
			if (const int64_t grace = m_frame->grace(*m_spender, running); grace > 0)
			{
				m_time.start(double(grace) * 1e-9);
				return check();
			}
		}
		// The frame's end and the call's share come together for the last call that fits: one that
		// took its share is stopped for it, whichever was seen first.
		return stop(m_share > 0 && running + korvane::TimeLimit::coarseTick() >= m_share ? Stop::Share : Stop::Frame);
	}
	const int64_t now = korvane::TimeLimit::coarseNow();
	m_nextLook = now + LookInterval;
	if (m_firstLook == 0)
	{
		m_firstLook = now;
		// A call's share of its frame is its own processor time: not the thread's work before it,
		// nor the other scripts' calls, nor a wait for the processor once it began. Calls outside a
		// frame have no share, and read no clock for it.
		if (m_frame)
			m_cpuStart = korvane::TimeLimit::threadTime();
	}
	// Finding the thread takes a system call and a lock: only calls that run a while look for it.
	else if (!m_threadKnown && now - m_firstLook >= ThreadLookAfter)
	{
		m_thread = ThreadManager::getInstance().getCurrentThread();
		m_threadKnown = true;
	}
	if (m_thread && m_thread->stopped())
		return stop(Stop::Thread);
	return true;
}

int64_t CallLimits::measured() const
{
	if (m_cpuStart < 0)
		return 0;
	const int64_t wall = std::max<int64_t>(korvane::TimeLimit::coarseNow() - m_firstLook, 0);
	// A call that ended within its first millisecond, as most do, reads no clock at its end.
	return wall < ThreadLookAfter ? wall : std::max<int64_t>(korvane::TimeLimit::threadTime() - m_cpuStart, 0);
}

bool CallLimits::stop(Stop reason)
{
	m_stop = reason;
	return false;
}

const char* CallLimits::message() const
{
	switch (m_stop)
	{
	case Stop::Instructions:
		return s_instructionsMessage.c_str();
	case Stop::Time:
		return s_timeMessage.c_str();
	case Stop::Frame:
	{
		// The budget may be a level's loading rather than a frame.
		thread_local std::string spent;
		const FrameBudget* budget = FrameBudget::current();
		spent = "script stopped; the " + core::utf16ToUtf8(budget ? budget->what() : L"frame") + "'s script time is spent";
		return spent.c_str();
	}
	case Stop::Share:
		return "script stopped; it took all one call may take of the frame's script time, which keeps being spent";
	case Stop::Stack:
		return "script stopped; calls nested too deeply for the C stack";
	case Stop::Thread:
		return "script stopped; its thread is stopping";
	case Stop::Program:
		return "script stopped; the program is ending";
	default:
		return "script stopped";
	}
}

int compareBytes(LoopSteps& steps, const void* a, const void* b, size_t length)
{
	const auto* left = static_cast<const unsigned char*>(a);
	const auto* right = static_cast<const unsigned char*>(b);
	while (length > 0)
	{
		const size_t piece = std::min(length, ComparedPiece);
		if (const int order = std::memcmp(left, right, piece))
			return order;
		left += piece;
		right += piece;
		length -= piece;
		steps.step(StepsPerPiece * int64_t(piece) / int64_t(ComparedPiece) + 1);
	}
	return 0;
}

}
