/*
 * Keeps a nesting depth and a counter pointer per thread, so that a watched counter is stepped
 * only when the outermost mark begins or ends.
 */
#include "Platform/D3d9/SystemCall.h"

namespace korvane::d3d9
{
namespace
{

struct WatchedThread
{
	int depth = 0;
	std::atomic<std::uint32_t>* counter = nullptr;
};

thread_local WatchedThread t_thread;
std::atomic<SystemCallHook> g_hook { nullptr };

// The thread is the counter's only writer: a plain store keeps every GL call cheap.
void step(std::atomic<std::uint32_t>* counter)
{
	counter->store(counter->load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

}

SystemCall::SystemCall(SystemCallKind kind)
{
	WatchedThread& thread = t_thread;
	// Entering takes a counter from 4 to 5, nested marks leave it, and the last exit makes it 6.
	if (thread.depth++ == 0 && thread.counter)
		step(thread.counter);
	// Runs after the step, so a hook that blocks is seen as an odd counter.
	if (SystemCallHook hook = g_hook.load(std::memory_order_acquire))
		hook(kind);
}

SystemCall::~SystemCall()
{
	WatchedThread& thread = t_thread;
	if (--thread.depth == 0 && thread.counter)
		step(thread.counter);
}

void watchSystemCalls(std::atomic<std::uint32_t>* counter)
{
	t_thread.counter = counter;
}

void setSystemCallHook(SystemCallHook hook)
{
	g_hook.store(hook, std::memory_order_release);
}

}
