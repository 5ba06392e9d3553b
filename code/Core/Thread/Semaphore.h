#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include "Core/Thread/IWaitable.h"

namespace korvane
{

// A recursive lock, despite its name: one owning thread at a time, which may take it again any
// number of times and releases it once per successful wait. The lock of every subsystem.
class Semaphore : public IWaitable
{
public:
	Semaphore() = default;

	Semaphore(const Semaphore&) = delete;
	Semaphore& operator=(const Semaphore&) = delete;

	// True when the caller now holds the lock (also when it held it already).
	bool wait(int32_t timeout = -1) override;

	// Gives up one hold; only the owner calls it.
	void release();

private:
	// Owning thread's token, 0 when free. Taking a free lock is one compare-and-swap.
	std::atomic<uint32_t> m_owner{ 0 };
	int32_t m_recursion = 0;
	// Threads blocked in wait; the mutex and condition are used only when there are any.
	std::atomic<int32_t> m_waiters{ 0 };
	std::mutex m_mutex;  // orders the waiters' last look at m_owner against a release's wake-up
	std::condition_variable m_condition;

	bool tryTake(uint32_t self);
};

}
