#include "Framework/Launch/DisplayWait.h"

#include <mutex>

namespace palisar
{
namespace
{

// Guards the shown counter, which its thread's end takes away while the watcher may read it.
std::mutex s_lock;
const std::atomic<uint32_t>* s_counter = nullptr;

}

void watchDisplayCalls(const std::atomic<uint32_t>* counter)
{
	std::lock_guard<std::mutex> lock(s_lock);
	s_counter = counter;
}

void stopWatchingDisplayCalls(const std::atomic<uint32_t>* counter)
{
	std::lock_guard<std::mutex> lock(s_lock);
	if (s_counter == counter)
		s_counter = nullptr;
}

uint32_t displayCalls()
{
	std::lock_guard<std::mutex> lock(s_lock);
	return s_counter ? s_counter->load(std::memory_order_acquire) : 0;
}

}
