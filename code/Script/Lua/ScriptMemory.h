#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include "Script/Lua/StateCloser.h"

struct lua_State;

namespace korvane::script
{

class StateHeap;

/*! The memory of all the Lua states of one script manager, which the game has one of: a level's
 * scripts together. What they hold together is kept within one limit, besides each state's own
 * (StateHeap). A state let go of is closed off the thread that let go of it (StateCloser) and counts
 * until it is closed: so the limit bounds what the process holds for scripts, and a growth that
 * only the closing states keep from fitting waits for them to close instead of being refused.
 *
 * Shared by the manager and its contexts, and taken from on any thread.
 */
class ScriptMemory
{
public:
	explicit ScriptMemory(size_t limit);

	//! Closes the states still waiting to be closed.
	~ScriptMemory();

	ScriptMemory(const ScriptMemory&) = delete;
	ScriptMemory& operator=(const ScriptMemory&) = delete;

	size_t limit() const { return m_limit; }

	//! Bytes the states hold, with what each took ahead of its growth and the states still closing.
	size_t used() const { return m_used.load(std::memory_order_relaxed); }

	/*! Takes room for `bytes`; false when it would pass the limit. With `waitForClosing`, a growth
	 * that would fit once the states still closing are closed waits for them.
	 */
	bool take(size_t bytes, bool waitForClosing);

	//! For a state that is closing: counted whatever the limit.
	void takeAnyway(size_t bytes);

	void give(size_t bytes);

	/*! Closes the state off this thread (StateCloser), or at once when it holds little and the
	 * states gave back little since the closer last returned memory to the system.
	 */
	void close(lua_State* state, std::unique_ptr<StateHeap> heap);

	//! Returns once every state let go of before has been closed.
	void finishClosing();

private:
	const size_t m_limit;
	std::atomic<size_t> m_used{ 0 };
	//! The most m_used has been since a state was last handed to the closer.
	std::atomic<size_t> m_highest{ 0 };
	//! Last, so that it goes first: the states it closes give back to the rest.
	StateCloser m_closer;

	bool tryTake(size_t bytes);

	void noteUsed(size_t used);
};

}
