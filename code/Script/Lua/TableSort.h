#pragma once

struct lua_State;

namespace korvane::script
{

/*! table.sort as LuaJIT's (the same quicksort, the same comparisons in the same order, the same
 * errors), with every comparison made in a loop of ours that looks at the limits of the running
 * call (CallLimits): numbers and strings are compared here, strings bytewise in pieces, and other
 * values, which may have __lt, through Lua. The library's sort compares from C, out of the hook's
 * sight, and comparing long strings there runs for minutes.
 *
 * Replaces sort in the table library's table at the top of the stack.
 */
void replaceTableSort(lua_State* state);

}
