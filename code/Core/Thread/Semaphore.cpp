#include "Core/Thread/Semaphore.h"
#include "Core/Thread/Timeout.h"

namespace korvane
{
namespace
{

std::atomic<uint32_t> g_nextThreadToken{ 1 };

uint32_t currentThreadToken()
{
	thread_local const uint32_t t_token = g_nextThreadToken.fetch_add(1);
	return t_token;
}

}

bool Semaphore::tryTake(uint32_t self)
{
	uint32_t expected = 0;
	if (!m_owner.compare_exchange_strong(expected, self))
		return false;
	m_recursion = 1;
	return true;
}

bool Semaphore::wait(int32_t timeout)
{
	const uint32_t self = currentThreadToken();
	if (m_owner.load(std::memory_order_relaxed) == self)
	{
		++m_recursion;
		return true;
	}
	if (tryTake(self))
		return true;
	if (timeout == 0)
		return false;

	// Counted before the last look at the owner, so that a release in between sees this waiter
	// and wakes it. A waiter that times out simply leaves: nothing stays signalled behind it.
	std::unique_lock<std::mutex> lock(m_mutex);
	++m_waiters;
	bool taken;
	if (timeout < 0)
	{
		m_condition.wait(lock, [&] { return tryTake(self); });
		taken = true;
	}
	else
		taken = m_condition.wait_until(lock, detail::deadlineAfter(timeout), [&] { return tryTake(self); });
	--m_waiters;
	return taken;
}

void Semaphore::release()
{
	if (--m_recursion > 0)
		return;
	m_owner.store(0);
	if (m_waiters.load() > 0)
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_condition.notify_one();
	}
}

}
