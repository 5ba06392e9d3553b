#pragma once

#include <cstddef>

struct lua_State;

namespace korvane::script
{

/*! Compiles Lua text (never bytecode, which the loader does not check) into a function, feeding the
 * parser a few hundred bytes at a time and looking at the limits of the running call (CallLimits)
 * between the pieces: the parser's work may grow with the square of the text (a chain of `or`s),
 * all of it in C. A chunk with more than a few hundred labels is refused, since the parser resolves
 * them after its last read. As lua_load: the function or the error message on the stack, and the
 * status; a stop of the limits is an error of the load.
 */
int loadText(lua_State* state, const char* text, size_t length, const char* chunkName);

/*! load and loadstring as LuaJIT's (a text or a reader function, a chunk name, an environment), for
 * text only, through the same pieces; each call and each piece a reader gives is charged. Replaces
 * both in the globals.
 */
void replaceLoadFunctions(lua_State* state);

}
