/*
 * Counts pulses under one mutex and lets each successful wait consume one, while a generation
 * number lets a broadcast free those already waiting.
 */
#include "Core/Thread/Event.h"
#include "Core/Thread/Timeout.h"

namespace korvane
{

bool Event::wait(int32_t timeout)
{
	std::unique_lock<std::mutex> lock(m_mutex);
	// Read under the lock, so a broadcast after this point changes m_generation and ends this
	// wait.
	const uint64_t generation = m_generation;
	auto ready = [&] { return m_pending > 0 || m_generation != generation; };

	++m_waiters;
	bool ok;
	if (timeout < 0)
	{
		m_condition.wait(lock, ready);
		ok = true;
	}
	else
		ok = m_condition.wait_until(lock, detail::deadlineAfter(timeout), ready);
	--m_waiters;

	// A broadcast releases its waiters without consuming pulses.
	if (ok && m_generation == generation)
		--m_pending;
	return ok;
}

void Event::pulse(int32_t count)
{
	if (count <= 0)
		return;
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_pending += uint32_t(count);
	}
	// One pulse can satisfy one waiter; for more, all wake and those left without a pulse sleep
	// again.
	if (count == 1)
		m_condition.notify_one();
	else
		m_condition.notify_all();
}

void Event::broadcast()
{
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_pending = 0;
		if (m_waiters == 0)
			return;
		++m_generation;
	}
	m_condition.notify_all();
}

}
