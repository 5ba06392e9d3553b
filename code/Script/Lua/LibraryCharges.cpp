#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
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
	//! Nothing beyond the call and its results.
	Call,
	//! Makes text: the bytes of the text it returns.
	Text,
	//! Reads its first argument as text: tonumber.
	Parse,
	//! table.insert(t, pos, v) moves the elements from the position on; table.insert(t, v) does not.
	Insert,
	//! table.remove(t, pos) moves the elements after the position; table.remove(t) does not.
	Remove,
	//! Sorts the sequence.
	Sort,
	//! Reads the elements from i to j and makes their text: table.concat(t, sep, i, j).
	Range,
	//! Traverses the heap: collectgarbage() and its "collect" and "step".
	Heap
};

//! Instructions charged per kilobyte of heap a collection traverses.
constexpr int64_t InstructionsPerHeapKilobyte = 64;

//! The most elements a range of table.concat reads: it stops at the first missing one, and a state
//! holds at most one element in every 8 bytes of its memory.
constexpr int64_t MaxRange = int64_t(ScriptContextLua::MemoryLimit / 8);

//! Keys table.maxn visits between two charges.
constexpr int64_t KeysPerCharge = 1024;

//! How the library's functions are charged, where it is more than Work::Call; null table: the globals.
const struct
{
	const char* table;
	const char* name;
	Work work;
} s_work[] = {
	{ nullptr, "tostring", Work::Text },
	{ nullptr, "tonumber", Work::Parse },
	{ nullptr, "collectgarbage", Work::Heap },
	{ LUA_STRLIBNAME, "char", Work::Text },
	{ LUA_STRLIBNAME, "dump", Work::Text },
	{ LUA_STRLIBNAME, "format", Work::Text },
	{ LUA_STRLIBNAME, "lower", Work::Text },
	{ LUA_STRLIBNAME, "rep", Work::Text },
	{ LUA_STRLIBNAME, "reverse", Work::Text },
	{ LUA_STRLIBNAME, "sub", Work::Text },
	{ LUA_STRLIBNAME, "upper", Work::Text },
	{ LUA_TABLIBNAME, "insert", Work::Insert },
	{ LUA_TABLIBNAME, "remove", Work::Remove },
	{ LUA_TABLIBNAME, "sort", Work::Sort },
	{ LUA_TABLIBNAME, "concat", Work::Range },
};

//! Not put behind a check: what the sandbox replaces or wraps in Lua; null table: the globals.
const struct
{
	const char* table;
	const char* name;
} s_unchecked[] = {
	{ nullptr, "pcall" },
	{ nullptr, "xpcall" },
	{ nullptr, "error" },
	{ nullptr, "getfenv" },
	{ nullptr, "setfenv" },
	{ nullptr, "load" },
	{ nullptr, "loadstring" },
	{ nullptr, "print" },
	{ nullptr, "next" },
	{ nullptr, "pairs" },
	{ LUA_COLIBNAME, "yield" },
	{ LUA_COLIBNAME, "isyieldable" },
	{ LUA_TABLIBNAME, "maxn" },
};

bool named(const char* table, const char* name, const char* wantedTable, const char* wantedName)
{
	const bool sameTable = table == wantedTable || (table && wantedTable && std::strcmp(table, wantedTable) == 0);
	return sameTable && std::strcmp(name, wantedName) == 0;
}

//! A script's number as the library reads a position: 32 bits, and a number beyond them (NaN
//! too) as the lowest, from where table.insert moves every element up to its length.
int64_t positionOf(double value)
{
	if (value >= -2147483648.0 && value < 2147483648.0)
		return int64_t(int32_t(value));
	return std::numeric_limits<int32_t>::min();
}

//! What the arguments make the function do, before it runs.
int64_t workOf(lua_State* state, Work work)
{
	if (work == Work::Call || work == Work::Text)
		return 0;
	const int arguments = lua_gettop(state);
	if (work == Work::Heap)
	{
		const char* option = lua_isstring(state, 1) ? lua_tostring(state, 1) : "collect";
		if (std::strcmp(option, "collect") != 0 && std::strcmp(option, "step") != 0)
			return 0;
		return int64_t(lua_gc(state, LUA_GCCOUNT, 0)) * InstructionsPerHeapKilobyte;
	}
	if (work == Work::Parse)
		return lua_type(state, 1) == LUA_TSTRING ? int64_t(lua_objlen(state, 1)) : 0;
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

int checkedCall(lua_State* state);

//! What the function made, after it ran: each result, and the text it returned.
int64_t madeOf(lua_State* state, Work work)
{
	const int results = lua_gettop(state);
	int64_t textBytes = 0;
	if (work == Work::Text || work == Work::Range)
	{
		for (int i = 1; i <= results; ++i)
		{
			if (lua_type(state, i) == LUA_TSTRING)
				textBytes += int64_t(lua_objlen(state, i));
		}
	}
	// Charged as the allocator charges new text: the text may be one that exists already, which it does not see.
	return results + textBytes / ScriptContextLua::AllocatedBytesPerInstruction;
}

//! The most a script may set the collector's pause and step multiplier to, and the least.
constexpr lua_Number MinPause = 150;
constexpr lua_Number MaxPause = 1000;
constexpr lua_Number MinStepMultiplier = 100;
constexpr lua_Number MaxStepMultiplier = 1000;

/*! collectgarbage("setpause" or "setstepmul", value) with the value brought within bounds: a step
 * multiplier of 0 or a huge one lets each step of the collector run a whole cycle, inside any
 * instruction that allocates, and a pause of 0 starts the cycles one after another.
 */
void boundCollectorSetting(lua_State* state)
{
	if (lua_type(state, 1) != LUA_TSTRING || !lua_isnumber(state, 2))
		return;
	const char* option = lua_tostring(state, 1);
	const bool pause = std::strcmp(option, "setpause") == 0;
	if (!pause && std::strcmp(option, "setstepmul") != 0)
		return;
	const lua_Number value = lua_tonumber(state, 2);
	// NaN becomes the least.
	const lua_Number least = pause ? MinPause : MinStepMultiplier;
	const lua_Number most = pause ? MaxPause : MaxStepMultiplier;
	lua_pushnumber(state, value >= least ? std::min(value, most) : least);
	lua_replace(state, 2);
}

/*! The message handler of checkedCall's protected call, run where the error was raised. Called from
 * C, the library function cannot name itself ("bad argument #1 to '?'") nor say where the script
 * called it: an error it raised itself gets the name and the position a call from the script would
 * have given it, as LuaJIT's own messages have them. Errors of anything it called pass as they are.
 */
int withCallersPlace(lua_State* state)
{
	lua_settop(state, 1);
	lua_Debug wrapper;
	// Level 0 is this handler, 1 the function that raised the error, 2 the function that called it.
	// A number is raised as its text, as LuaJIT's own errors do.
	if (!lua_isstring(state, 1) || !lua_getstack(state, 2, &wrapper) || !lua_getinfo(state, "fn", &wrapper))
		return 1;
	if (lua_tocfunction(state, -1) != &checkedCall)
	{
		lua_settop(state, 1);
		return 1;
	}
	// The name at the script's call, as LuaJIT takes it; else the name in the library.
	lua_getupvalue(state, -1, 3);
	const char* name = wrapper.name ? wrapper.name : lua_tostring(state, -1);
	const bool method = wrapper.namewhat && std::strcmp(wrapper.namewhat, "method") == 0;

	static constexpr char Argument[] = "bad argument #";
	static constexpr char Unnamed[] = " to '?'";
	const char* message = lua_tostring(state, 1);
	luaL_where(state, 3);
	const char* unnamed = std::strncmp(message, Argument, sizeof(Argument) - 1) == 0 ? std::strstr(message, Unnamed) : nullptr;
	// Only the function's own complaint: the number is short, and what follows is the reason.
	if (unnamed && unnamed - message < 32)
	{
		const int argument = std::atoi(message + sizeof(Argument) - 1);
		const char* reason = unnamed + sizeof(Unnamed) - 1;
		// A method's self is no argument of the script's.
		if (method && argument == 1)
			lua_pushfstring(state, "calling '%s' on bad self%s", name, reason);
		else
			lua_pushfstring(state, "bad argument #%d to '%s'%s", method ? argument - 1 : argument, name, reason);
	}
	else
		lua_pushvalue(state, 1);
	lua_concat(state, 2);
	return 1;
}

/*! Charges the call and the work its arguments imply, calls the original function (first upvalue)
 * with all arguments, then charges what it made. Upvalues: the function, its Work, its name, the
 * message handler.
 */
int checkedCall(lua_State* state)
{
	const Work work = Work(lua_tointeger(state, lua_upvalueindex(2)));
	chargeCall(state, 1 + workOf(state, work));
	if (work == Work::Heap)
		boundCollectorSetting(state);
	const int arguments = lua_gettop(state);
	lua_pushvalue(state, lua_upvalueindex(4));
	lua_insert(state, 1);
	lua_pushvalue(state, lua_upvalueindex(1));
	lua_insert(state, 2);
	if (lua_pcall(state, arguments, LUA_MULTRET, 1) != 0)
		return lua_error(state);
	lua_remove(state, 1);
	chargeWork(state, madeOf(state, work));
	return lua_gettop(state);
}

/*! For the sandbox's tostring, which calls a __tostring itself, in Lua, so that it may yield as
 * LuaJIT's tostring lets it: the text of a value without __tostring, made by the library's tostring
 * (upvalue); nil and the metamethod for a value with one; nothing without an argument.
 */
int textOf(lua_State* state)
{
	chargeCall(state, 1);
	if (lua_gettop(state) == 0)
		return 0;
	lua_settop(state, 1);
	// Numbers have no metatable, and the library writes them as lua_tolstring does.
	if (lua_type(state, 1) == LUA_TNUMBER)
	{
		lua_tolstring(state, 1, nullptr);
		return 1;
	}
	if (luaL_getmetafield(state, 1, "__tostring"))
	{
		lua_pushnil(state);
		lua_insert(state, -2);
		return 2;
	}
	lua_pushvalue(state, lua_upvalueindex(1));
	lua_insert(state, 1);
	lua_call(state, 1, 1);
	chargeWork(state, madeOf(state, Work::Text));
	return 1;
}

//! next as the base library's, checked; it answers what pairs gives too.
int next(lua_State* state)
{
	chargeCall(state, 1);
	luaL_checktype(state, 1, LUA_TTABLE);
	lua_settop(state, 2);
	if (lua_next(state, 1))
		return 2;
	lua_pushnil(state);
	return 1;
}

//! pairs as the base library's, with the checked next (upvalue).
int pairs(lua_State* state)
{
	chargeCall(state, 1);
	luaL_checktype(state, 1, LUA_TTABLE);
	lua_pushvalue(state, lua_upvalueindex(1));
	lua_pushvalue(state, 1);
	lua_pushnil(state);
	return 3;
}

//! table.maxn as the library's: the largest positive number among the keys, 0 without one.
int maxn(lua_State* state)
{
	chargeCall(state, 1);
	luaL_checktype(state, 1, LUA_TTABLE);
	lua_Number largest = 0;
	int64_t visited = 0;
	lua_pushnil(state);
	while (lua_next(state, 1))
	{
		lua_pop(state, 1);
		if (lua_type(state, -1) == LUA_TNUMBER)
			largest = std::max(largest, lua_tonumber(state, -1));
		if (++visited == KeysPerCharge)
		{
			chargeWork(state, visited);
			lookAtLimits(state);
			visited = 0;
		}
	}
	chargeWork(state, visited);
	lua_pushnumber(state, largest);
	return 1;
}

Work workFor(const char* table, const char* name)
{
	for (const auto& entry : s_work)
	{
		if (named(table, name, entry.table, entry.name))
			return entry.work;
	}
	return Work::Call;
}

bool checked(const char* table, const char* name)
{
	for (const auto& entry : s_unchecked)
	{
		if (named(table, name, entry.table, entry.name))
			return false;
	}
	return true;
}

//! Puts each C function of the table at the index behind checkedCall, with the message handler at `handler`.
void checkFunctions(lua_State* state, int index, const char* table, int handler)
{
	lua_pushnil(state);
	while (lua_next(state, index))
	{
		// Values of keys already there may change while the table is traversed.
		if (lua_type(state, -2) == LUA_TSTRING && lua_iscfunction(state, -1) && checked(table, lua_tostring(state, -2)))
		{
			lua_pushinteger(state, lua_Integer(workFor(table, lua_tostring(state, -2))));
			lua_pushvalue(state, -3);
			lua_pushvalue(state, handler);
			lua_pushcclosure(state, &checkedCall, 4);
			lua_pushvalue(state, -2);
			lua_insert(state, -2);
			lua_rawset(state, index);
		}
		else
			lua_pop(state, 1);
	}
}

}

void chargeLibraryFunctions(lua_State* state)
{
	// One handler for all: a closure made on each call would be allocated on each call.
	lua_pushcfunction(state, &withCallersPlace);
	const int handler = lua_gettop(state);
	checkFunctions(state, LUA_GLOBALSINDEX, nullptr, handler);
	for (const char* table : { LUA_STRLIBNAME, LUA_TABLIBNAME, LUA_MATHLIBNAME, LUA_COLIBNAME })
	{
		lua_getfield(state, LUA_GLOBALSINDEX, table);
		checkFunctions(state, lua_gettop(state), table, handler);
		lua_pop(state, 1);
	}
	lua_pop(state, 1);

	lua_pushcfunction(state, &next);
	lua_pushvalue(state, -1);
	lua_setfield(state, LUA_GLOBALSINDEX, "next");
	lua_pushcclosure(state, &pairs, 1);
	lua_setfield(state, LUA_GLOBALSINDEX, "pairs");
	lua_getfield(state, LUA_GLOBALSINDEX, LUA_TABLIBNAME);
	lua_pushcfunction(state, &maxn);
	lua_setfield(state, -2, "maxn");
	lua_pop(state, 1);
}

void pushTextOf(lua_State* state)
{
	lua_getfield(state, LUA_GLOBALSINDEX, "tostring");
	lua_getupvalue(state, -1, 1);
	lua_pushcclosure(state, &textOf, 1);
	lua_remove(state, -2);
}

}
