#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <lua.hpp>
#include "Script/Lua/CallLimits.h"
#include "Script/Lua/LibraryCharges.h"
#include "Script/Lua/ScriptContextLua.h"

namespace korvane::script
{
namespace
{

enum class Work
{
	//! table.insert(t, pos, v) moves the elements from the position on; table.insert(t, v) does not.
	Insert,
	//! table.remove(t, pos) moves the elements after the position; table.remove(t) does not.
	Remove,
	//! Sorts the sequence.
	Sort,
	//! Reads the elements from i to j: table.concat(t, sep, i, j).
	Range,
	//! Traverses the heap: collectgarbage() and its "collect" and "step".
	Heap
};

//! Instructions charged per kilobyte of heap a collection traverses.
constexpr int64_t InstructionsPerHeapKilobyte = 64;

//! The most elements a range of table.concat reads: it stops at the first missing one, and a state
//! holds at most one element in every 8 bytes of its memory.
constexpr int64_t MaxRange = int64_t(ScriptContextLua::MemoryLimit / 8);

//! A script's number as the library reads a position: 32 bits, and a number beyond them (NaN
//! too) as the lowest, from where table.insert moves every element up to its length.
int64_t positionOf(double value)
{
	if (value >= -2147483648.0 && value < 2147483648.0)
		return int64_t(int32_t(value));
	return std::numeric_limits<int32_t>::min();
}

int64_t workOf(lua_State* state, Work work)
{
	const int arguments = lua_gettop(state);
	if (work == Work::Heap)
	{
		const char* option = lua_isstring(state, 1) ? lua_tostring(state, 1) : "collect";
		if (std::strcmp(option, "collect") != 0 && std::strcmp(option, "step") != 0)
			return 0;
		return int64_t(lua_gc(state, LUA_GCCOUNT, 0)) * InstructionsPerHeapKilobyte;
	}
	if (lua_type(state, 1) != LUA_TTABLE)
		return 0;
	const int64_t length = int64_t(lua_objlen(state, 1));
	switch (work)
	{
	case Work::Insert:
	case Work::Remove:
	{
		if (arguments < (work == Work::Insert ? 3 : 2) || !lua_isnumber(state, 2))
			return 0;
		const int64_t position = positionOf(lua_tonumber(state, 2));
		// table.insert moves from the end down to any position below it; table.remove only within 1 to the length.
		if (work == Work::Insert)
			return position <= length ? length - position + 1 : 0;
		return position >= 1 && position <= length ? length - position + 1 : 0;
	}
	case Work::Sort:
		return length > 1 ? length * int64_t(std::log2(double(length)) + 1.0) : 0;
	case Work::Range:
	{
		const int64_t first = lua_isnumber(state, 3) ? positionOf(lua_tonumber(state, 3)) : 1;
		const int64_t last = lua_isnumber(state, 4) ? positionOf(lua_tonumber(state, 4)) : length;
		return last >= first ? std::min(last - first + 1, MaxRange) : 0;
	}
	default:
		return 0;
	}
}

//! Charges the work, then calls the original function (first upvalue) with all arguments.
int chargedCall(lua_State* state)
{
	const Work work = Work(lua_tointeger(state, lua_upvalueindex(2)));
	if (const int64_t instructions = workOf(state, work))
		chargeWork(state, instructions);
	lua_pushvalue(state, lua_upvalueindex(1));
	lua_insert(state, 1);
	lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
	return lua_gettop(state);
}

void wrap(lua_State* state, int table, const char* name, Work work)
{
	lua_getfield(state, table, name);
	lua_pushinteger(state, lua_Integer(work));
	lua_pushcclosure(state, &chargedCall, 2);
	lua_setfield(state, table, name);
}

}

void chargeLibraryFunctions(lua_State* state)
{
	lua_getfield(state, LUA_GLOBALSINDEX, LUA_TABLIBNAME);
	const int table = lua_gettop(state);
	wrap(state, table, "insert", Work::Insert);
	wrap(state, table, "remove", Work::Remove);
	wrap(state, table, "sort", Work::Sort);
	wrap(state, table, "concat", Work::Range);
	lua_pop(state, 1);
	wrap(state, LUA_GLOBALSINDEX, "collectgarbage", Work::Heap);
}

}
