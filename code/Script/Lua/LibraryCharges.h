#pragma once

struct lua_State;

namespace korvane::script
{

/*! Puts every C function of the libraries a script reaches (base, string, table, math, coroutine)
 * behind a check, so that each call, from a script or from another builtin that calls values
 * (a sort comparator, a gsub replacement, a metamethod, a load reader), is charged to the running
 * call (CallLimits) and stops with it: one instruction, the work its arguments imply before it runs
 * (table.insert and table.remove at a position, table.sort, table.concat, collectgarbage, the text
 * tonumber reads) and what it made afterwards (each result, the bytes of the text it returns). An
 * error the function raises itself names it and says where the script called it, as LuaJIT's do;
 * errors of what it called pass unchanged. The collector's pause and step multiplier are kept
 * within bounds. next and pairs are the sandbox's own, so that the iterator pairs gives is checked
 * too, and table.maxn pays for every key it visits.
 *
 * Left as they are: the functions that must stay where their caller is (pcall, error, getfenv,
 * setfenv, coroutine.yield and isyieldable), which the sandbox wraps in Lua, and those it replaces
 * (load, loadstring, print, xpcall, the pattern functions). What C code builds is charged by the
 * allocator besides.
 */
void chargeLibraryFunctions(lua_State* state);

/*! After chargeLibraryFunctions: pushes the function the sandbox's tostring calls first, which gives
 * the text of a value without __tostring, or nil and the metamethod, so that the sandbox calls the
 * metamethod from Lua and a yield in it crosses no C call.
 */
void pushTextOf(lua_State* state);

}
