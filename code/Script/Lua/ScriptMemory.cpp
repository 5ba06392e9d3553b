#include <lua.hpp>
#include "Script/Lua/ScriptMemory.h"
#include "Script/Lua/StateHeap.h"

namespace korvane::script
{
namespace
{

//! A state holding less is closed where it is let go of: handing it over would cost about as much.
constexpr size_t CloseAtOnceBelow = size_t(256) << 10;

/*! Freed by the states since the closer last returned memory to the system: a state let go of then
 * goes to the closer however little it holds, so that what the scripts freed as they ran does not
 * stay with the process either.
 */
constexpr size_t ReturnAbove = size_t(64) << 20;

}

ScriptMemory::ScriptMemory(size_t limit)
	: m_limit(limit)
{
}

ScriptMemory::~ScriptMemory() = default;

bool ScriptMemory::take(size_t bytes, bool waitForClosing)
{
	if (tryTake(bytes))
		return true;
	return waitForClosing && m_closer.waitWhileClosing([&] { return tryTake(bytes); });
}

void ScriptMemory::takeAnyway(size_t bytes)
{
	noteUsed(m_used.fetch_add(bytes, std::memory_order_relaxed) + bytes);
}

void ScriptMemory::give(size_t bytes)
{
	m_used.fetch_sub(bytes, std::memory_order_relaxed);
}

void ScriptMemory::close(lua_State* state, std::unique_ptr<StateHeap> heap)
{
	heap->disown();
	const size_t used = m_used.load(std::memory_order_relaxed);
	if (heap->allocated() < CloseAtOnceBelow && m_highest.load(std::memory_order_relaxed) < used + ReturnAbove)
	{
		try
		{
			lua_close(state);
		}
		catch (...)
		{
		}
		return;
	}
	m_highest.store(used, std::memory_order_relaxed);
	m_closer.close(state, std::move(heap));
}

void ScriptMemory::finishClosing()
{
	m_closer.finish();
}

bool ScriptMemory::tryTake(size_t bytes)
{
	size_t used = m_used.load(std::memory_order_relaxed);
	do
	{
		if (used > m_limit || bytes > m_limit - used)
			return false;
	} while (!m_used.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
	noteUsed(used + bytes);
	return true;
}

void ScriptMemory::noteUsed(size_t used)
{
	size_t highest = m_highest.load(std::memory_order_relaxed);
	while (used > highest && !m_highest.compare_exchange_weak(highest, used, std::memory_order_relaxed))
	{
	}
}

}
