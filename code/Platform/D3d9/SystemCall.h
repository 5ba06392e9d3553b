#pragma once

// A thread inside a call into the display or the driver (making a context
// current or releasing it, presenting, a GL call that waits for the driver's
// own threads) waits on the system, however long a starved X server or a
// loaded rasteriser takes. The layer marks every such call, so that whoever
// watches a thread can tell that wait from a thread that is stuck.

#include <atomic>
#include <cstdint>

namespace korvane::d3d9
{

// What a marked call does; the test hook below is told.
enum class SystemCallKind
{
	MakeCurrent,
	ReleaseContext,
	Present,
	Driver
};

// Marks the calling thread as inside a system call for its lifetime. Nested
// marks count as the outermost one.
class SystemCall
{
public:
	explicit SystemCall(SystemCallKind kind = SystemCallKind::Driver);
	~SystemCall();

	SystemCall(const SystemCall&) = delete;
	SystemCall& operator=(const SystemCall&) = delete;
};

// From now on the calling thread steps `counter` on entering and on leaving
// each outermost system call, so it is odd while the thread is inside one;
// null stops. Only that thread writes the counter; any thread may read it.
// Call it outside system calls (at the start and the end of the thread).
void watchSystemCalls(std::atomic<std::uint32_t>* counter);

// True while the watched thread whose counter reads `after` now and read
// `before` earlier was inside one system call all along, or entered or left
// one in between.
inline bool waitedOnSystem(std::uint32_t before, std::uint32_t after)
{
	return after != before || (after & 1u) != 0;
}

// For tests: called inside every marked call, on the calling thread, with the
// call's kind (null removes it). A hook that blocks holds the call, as a
// starved display server does.
using SystemCallHook = void (*)(SystemCallKind kind);
void setSystemCallHook(SystemCallHook hook);

}
