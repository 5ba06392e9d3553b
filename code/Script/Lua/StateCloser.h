#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct lua_State;

namespace korvane::script
{

class StateHeap;

/*! Closes the Lua states handed to it on a thread of its own, started with the first, one after
 * another in the order handed over: closing a state frees every object in it, which for a full
 * heap takes tens of milliseconds, too long for the frame that let go of it. A state is handed over
 * with its heap (the allocator's user data) and nothing else holding or using it: its native
 * objects let go of on the thread that used it, its context gone. When none is left waiting, the
 * memory the closed states gave back to the heap of the process is returned to the system.
 *
 * Its end closes what is still waiting and then ends the thread: at most as many states as one
 * script memory holds.
 */
class StateCloser
{
public:
	StateCloser();

	~StateCloser();

	StateCloser(const StateCloser&) = delete;
	StateCloser& operator=(const StateCloser&) = delete;

	//! Closes the state later on the closer's thread; at once on this one when that thread cannot be had.
	void close(lua_State* state, std::unique_ptr<StateHeap> heap);

	//! Returns once every state handed over before has been closed.
	void finish();

	/*! Tries `room` again whenever a state has been closed, until it holds or none is left closing;
	 * its last answer.
	 */
	bool waitWhileClosing(const std::function<bool()>& room);

	//! States closed by the closer's thread so far.
	uint64_t closed() const;

private:
	struct Waiting
	{
		lua_State* state;
		std::unique_ptr<StateHeap> heap;
	};

	//! Guards the states waiting, the one being closed, the count and the end.
	mutable std::mutex m_lock;
	std::condition_variable m_changed;
	std::deque<Waiting> m_waiting;
	bool m_busy = false;
	bool m_ending = false;
	uint64_t m_closed = 0;
	std::thread m_thread;

	void run();

	static void closeNow(lua_State* state, std::unique_ptr<StateHeap> heap);
};

}
