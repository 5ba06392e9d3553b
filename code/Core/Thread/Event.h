#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include "Core/Thread/IWaitable.h"

namespace korvane
{

// A counted event: every pulse lets exactly one wait through, whether the wait comes before or
// after the pulse.
class Event : public IWaitable
{
public:
	Event() = default;

	Event(const Event&) = delete;
	Event& operator=(const Event&) = delete;

	// True when it consumed one pulse (or was released by a broadcast) before the timeout.
	bool wait(int32_t timeout = -1) override;

	// Adds `count` pending pulses.
	void pulse(int32_t count = 1);

	// Releases every thread waiting at this moment; pending pulses are dropped, so a later wait blocks.
	void broadcast();

private:
	std::mutex m_mutex;  // guards m_pending, m_waiters and m_generation
	std::condition_variable m_condition;
	uint32_t m_pending = 0;
	int32_t m_waiters = 0;
	// Each broadcast starts a new generation; a waiter from an older one is released.
	uint64_t m_generation = 0;
};

}
