#pragma once

#include <cstddef>

namespace korvane::script
{

class ScriptContextLua;
class ScriptMemory;

/*! What one Lua state holds, counted against the state's own limit and against the limit of all
 * the states of its script memory (ScriptMemory). Room in the script memory is taken a piece ahead
 * and given back a piece behind, so that most allocations touch nothing shared; a state thus holds
 * at most two pieces more than it uses.
 *
 * The user data of the state's allocator: it lives as long as the state, which outlives its context
 * while it is closed elsewhere (StateCloser). A state let go of (disown) is no longer refused
 * anything: what it frees as it closes is given back as it goes, and the rest when it ends.
 */
class StateHeap
{
public:
	//! Which limit refused a growth.
	enum class Refusal
	{
		None,
		Own,
		Shared
	};

	//! Room taken from the script memory ahead of the state's growth.
	static constexpr size_t Piece = size_t(64) << 10;

	StateHeap(ScriptMemory& memory, size_t limit, ScriptContextLua* owner);

	~StateHeap();

	StateHeap(const StateHeap&) = delete;
	StateHeap& operator=(const StateHeap&) = delete;

	/*! Counts `bytes` more, unless a limit refuses them. Where only the room that closing states
	 * still hold is missing, waits for them to close first (ScriptMemory::take).
	 */
	Refusal grow(size_t bytes);

	void shrink(size_t bytes);

	size_t allocated() const { return m_allocated; }

	//! The context whose state this is; null once it let go of it.
	ScriptContextLua* owner() const { return m_owner; }

	void disown() { m_owner = nullptr; }

	ScriptMemory& memory() const { return m_memory; }

private:
	ScriptMemory& m_memory;
	size_t m_limit;
	ScriptContextLua* m_owner;
	size_t m_allocated = 0;
	//! Room taken from the script memory: what the state holds and up to two pieces more.
	size_t m_taken = 0;
};

}
