/*
 * Converts between Lua's UTF-8 strings and wide strings, with a shortcut for short ASCII text.
 */
#include <cstdint>
#include <lua.hpp>
#include "Core/Io/Utf8Encoding.h"
#include "Script/Lua/LuaText.h"

namespace korvane::script
{

std::wstring toWide(lua_State* state, int index)
{
	size_t length = 0;
	// This turns a number into a string in its stack slot.
	const char* text = lua_tolstring(state, index, &length);
	return text ? core::utf8ToUtf16(text, length) : std::wstring();
}

void pushText(lua_State* state, const std::wstring& text)
{
	char buffer[64];
	if (text.size() <= sizeof(buffer))
	{
		size_t i = 0;
		for (; i < text.size() && uint32_t(text[i]) < 0x80; ++i)
			buffer[i] = char(text[i]);
		// Any character from 0x80 up ends the loop early, and the whole text is converted below.
		if (i == text.size())
		{
			lua_pushlstring(state, buffer, i);
			return;
		}
	}
	const std::string utf8 = core::utf16ToUtf8(text);
	lua_pushlstring(state, utf8.data(), utf8.size());
}

}
