#pragma once

#include <string>

struct lua_State;

namespace korvane::script
{

// Keys of an instance table and a class table that scripts do not reach by name.
constexpr int ClassKey = -1;
constexpr int InstanceKey = -2;

//! The Lua string at the index as UTF-16; empty when it is no string or number.
std::wstring toWide(lua_State* state, int index);

//! Pushes text as UTF-8; names of globals and methods are short and plain, and take no allocation.
void pushText(lua_State* state, const std::wstring& text);

}
