/*
 * Closes Lua states on one background thread, started by the first close. Callers queue a state
 * with its heap under m_lock; run takes them in order, closes each outside the lock and signals
 * m_changed, on which finish and waitWhileClosing wait. An empty m_waiting with m_busy unset means
 * no work is left.
 */
#include <pthread.h>
#include <lua.hpp>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include "Script/Lua/StateCloser.h"
#include "Script/Lua/StateHeap.h"

namespace korvane::script
{

StateCloser::StateCloser() = default;

StateCloser::~StateCloser()
{
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_ending = true;
	}
	m_changed.notify_all();
	// run returns only on an empty queue, so states still waiting are closed before the join ends.
	if (m_thread.joinable())
		m_thread.join();
}

void StateCloser::close(lua_State* state, std::unique_ptr<StateHeap> heap)
{
	{
		std::lock_guard<std::mutex> lock(m_lock);
		if (!m_thread.joinable())
		{
			try
			{
				m_thread = std::thread(&StateCloser::run, this);
			}
			catch (...)
			{
			}
		}
		if (m_thread.joinable())
		{
			m_waiting.push_back(Waiting{ state, std::move(heap) });
			// Null marks the state as handed over; when no thread could be started it stays set
			// and is closed on the calling thread.
			state = nullptr;
		}
	}
	if (state)
		closeNow(state, std::move(heap));
	else
		m_changed.notify_all();
}

void StateCloser::finish()
{
	std::unique_lock<std::mutex> lock(m_lock);
	m_changed.wait(lock, [&] { return m_waiting.empty() && !m_busy; });
}

bool StateCloser::waitWhileClosing(const std::function<bool()>& room)
{
	std::unique_lock<std::mutex> lock(m_lock);
	for (;;)
	{
		if (room())
			return true;
		if (m_waiting.empty() && !m_busy)
			return false;
		m_changed.wait(lock);
	}
}

uint64_t StateCloser::closed() const
{
	std::lock_guard<std::mutex> lock(m_lock);
	return m_closed;
}

void StateCloser::run()
{
	pthread_setname_np(pthread_self(), "Script closer");
	std::unique_lock<std::mutex> lock(m_lock);
	for (;;)
	{
		m_changed.wait(lock, [&] { return !m_waiting.empty() || m_ending; });
		if (m_waiting.empty())
			return;
		Waiting next = std::move(m_waiting.front());
		m_waiting.pop_front();
		m_busy = true;
		lock.unlock();
		closeNow(next.state, std::move(next.heap));
		lock.lock();
		++m_closed;
		// Its room is given back: allocations waiting for it try again.
		m_changed.notify_all();
		if (m_waiting.empty())
		{
#if defined(__GLIBC__)
			// The heap keeps what was freed for later allocations; most of a level's scripts'
			// memory would stay with the process after the level.
			lock.unlock();
			malloc_trim(0);
			lock.lock();
#endif
		}
		// Held through the trim, so finish does not return before it is done.
		m_busy = false;
		m_changed.notify_all();
	}
}

void StateCloser::closeNow(lua_State* state, std::unique_ptr<StateHeap> heap)
{
	try
	{
		lua_close(state);
	}
	catch (...)
	{
	}
	// The heap goes after the state, since lua_close still frees its blocks through it.
	heap.reset();
}

}
