#include <lua.hpp>
#include "Script/Lua/ScriptMemory.h"
#include "Script/Lua/StateHeap.h"

namespace korvane::script
{
namespace
{

//! A state holding less is closed where it is let go of: handing it over would cost about as much.
constexpr size_t CloseAtOnceBelow = size_t(256) << 10;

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
	m_used.fetch_add(bytes, std::memory_order_relaxed);
}

void ScriptMemory::give(size_t bytes)
{
	m_used.fetch_sub(bytes, std::memory_order_relaxed);
}

void ScriptMemory::close(lua_State* state, std::unique_ptr<StateHeap> heap)
{
	heap->disown();
	if (heap->allocated() < CloseAtOnceBelow)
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
	return true;
}

}
