/*
 * Guards one flag with a mutex; waits test the flag itself, so a set that comes before the wait
 * still counts.
 */
#include "Core/Thread/Signal.h"
#include "Core/Thread/Timeout.h"

namespace korvane
{

void Signal::set()
{
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_set = true;
	}
	m_condition.notify_all();
}

void Signal::reset()
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_set = false;
}

bool Signal::wait(int32_t timeout)
{
	std::unique_lock<std::mutex> lock(m_mutex);
	auto isSet = [this] { return m_set; };
	if (timeout < 0)
	{
		m_condition.wait(lock, isSet);
		return true;
	}
	// False when the deadline passes with the flag still down.
	return m_condition.wait_until(lock, detail::deadlineAfter(timeout), isSet);
}

}
