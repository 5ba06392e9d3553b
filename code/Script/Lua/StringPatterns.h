#pragma once

struct lua_State;

namespace korvane::script
{

/*! string.find, string.match, string.gmatch and string.gsub with Lua 5.1's pattern rules, written
 * so that their work is charged to the running call (CallLimits) and their steps over the subject
 * and the pattern look at its time limit: the library's own matcher runs in C out of the hook's
 * sight, and a pattern that backtracks over a long subject, or walks a long pattern or set from
 * every position, would run for minutes.
 *
 * Replaces the four functions in the string table at the top of the stack.
 */
void replacePatternFunctions(lua_State* state);

}
