/*
 * Keeps what a state uses (m_allocated) within what is booked for it in the shared memory
 * (m_taken): growth books before it counts, and the destructor returns whatever is still booked.
 */
#include "Script/Lua/ScriptMemory.h"
#include "Script/Lua/StateHeap.h"

namespace korvane::script
{

StateHeap::StateHeap(ScriptMemory& memory, size_t limit, ScriptContextLua* owner)
	: m_memory(memory)
	, m_limit(limit)
	, m_owner(owner)
{
}

StateHeap::~StateHeap()
{
	m_memory.give(m_taken);
}

StateHeap::Refusal StateHeap::grow(size_t bytes)
{
	if (!m_owner)
	{
		// Closing: what the collector still needs is counted, never refused nor waited for.
		m_allocated += bytes;
		if (m_allocated > m_taken)
		{
			m_memory.takeAnyway(m_allocated - m_taken);
			m_taken = m_allocated;
		}
		return Refusal::None;
	}
	// Subtracting keeps a huge request from overflowing the sum.
	if (bytes > m_limit - m_allocated)
		return Refusal::Own;
	const size_t needed = m_allocated + bytes;
	if (needed > m_taken)
	{
		const size_t more = needed - m_taken;
		// The spare piece is optional; without it the bare need is tried.
		if (m_memory.take(more + Piece, false))
			m_taken += more + Piece;
		else if (m_memory.take(more, true))
			m_taken += more;
		else
			return Refusal::Shared;
	}
	m_allocated = needed;
	return Refusal::None;
}

void StateHeap::shrink(size_t bytes)
{
	m_allocated -= bytes;
	// With 130 KiB spare, 66 go back and 64 stay.
	if (m_taken - m_allocated > 2 * Piece)
	{
		m_memory.give(m_taken - m_allocated - Piece);
		m_taken = m_allocated + Piece;
	}
}

}
