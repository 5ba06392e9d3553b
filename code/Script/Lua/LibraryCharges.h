#pragma once

struct lua_State;

namespace korvane::script
{

/*! Wraps the library functions whose C code works through a whole table or heap without running
 * an instruction (table.insert and table.remove at a position, table.sort, table.concat,
 * collectgarbage), so that their work is charged to the running call (CallLimits) before they run.
 * What C code builds is charged by the allocator instead.
 */
void chargeLibraryFunctions(lua_State* state);

}
