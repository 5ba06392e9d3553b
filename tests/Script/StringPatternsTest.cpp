/*
 * Checks that the string functions scripts see answer as LuaJIT's own library does. One Lua source
 * holds the pattern cases and joins a line for each into a global. It runs once in a context from
 * makeManager() and once in a bare Lua state, and the two texts are compared line by line. Error
 * messages are part of those lines, so their wording has to agree as well as the results.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include <lua.hpp>
#include "Core/Io/Utf8Encoding.h"
#include "ScriptTestClasses.h"

using namespace korvane;
using namespace korvane::script;
using namespace korvane::script::test;

namespace
{

/*! Runs every case through string.find, match, gmatch or gsub and writes what each gives (results or
 * the error without its position) into the global "out", one line a case.
 */
const char s_cases[] = R"LUA(
local cases = {
  { 'find', 'hello world', 'o w' }, { 'find', 'hello', 'l+' }, { 'find', 'hello', '', 10 }, { 'find', 'hello', 'l', -2 },
  { 'find', 'hello', 'l', -20 }, { 'find', 'a.b', '.', 1, true }, { 'find', 'a.b', '.', 2 }, { 'find', 'hello', 'xyz' },
  { 'find', 'hello', '(h)(e)' }, { 'find', 'hello', '()ll()' }, { 'find', 12345, 34 }, { 'find', 'hello', 'l', 0 },
  { 'find', 'a+b', '+', 1, true }, { 'find', '', '' }, { 'find', '', 'a*' }, { 'find', 'aaa', 'a-', 2 },
  { 'match', 'key = value', '(%w+)%s*=%s*(%w+)' }, { 'match', '  trim me  ', '^%s*(.-)%s*$' },
  { 'match', '2024-01-05', '(%d+)-(%d+)-(%d+)' }, { 'match', 'THE (quick) fox', '%((%a+)%)' },
  { 'match', 'f(a(b)c)d', '%b()' }, { 'match', 'f(a(b)c', '%b()' }, { 'match', 'THE quick', '%f[%a]%a+' }, { 'match', 'the end', '%f[%z]' },
  { 'match', 'abcabc', '(abc)%1' }, { 'match', 'x-y', '[%a-z]+' }, { 'match', 'a]b', '[]]' }, { 'match', 'a-b', '[a%-]+' },
  { 'match', '^x', '^^x' }, { 'match', 'x$', 'x$' }, { 'match', 'x$y', 'x$y' }, { 'match', 'hello', '.-l' }, { 'match', 'hello', '.*l' },
  { 'match', 'hello', 'h?e?x?llo' }, { 'match', 'aaab', 'a+b' }, { 'match', 'b', 'a+b' }, { 'match', 'abc', '[^a]+' },
  { 'match', 'A1 b2_C3', '[%u%d]+' }, { 'match', 'tab\there', '%c' }, { 'match', 'x,y;z', '%p' }, { 'match', 'ff0A', '%x+' },
  { 'match', 'ab12', '%W*%D+' }, { 'match', 'caf\233', '%a+' }, { 'match', '\200\201x', '[\128-\255]+' }, { 'match', 'a\0b', '%z' },
  { 'match', 'xa\0b', 'a\0b' }, { 'find', 'ab\0c', 'b\0c' }, { 'find', 'ab\0c', '\0', 1, true }, { 'match', 'ab', '(a)(b)()' },
  { 'match', 'hello', '((l)(l))' }, { 'match', 'hello', 'l', -2 }, { 'match', 'a.b', '%.' }, { 'match', '[x]', '%[(.)%]' },
  { 'match', 'x', '%' }, { 'match', 'x', '[a' }, { 'match', 'x', '[%' }, { 'match', 'x', '(x' }, { 'match', 'x', 'x)' },
  { 'match', 'x', '%1' }, { 'match', 'x', '(x)%2' }, { 'match', 'x', '%b' }, { 'match', 'x', '%bx' }, { 'match', 'x', '%fx' },
  { 'find', string.rep('x', 40), string.rep('(x)', 33) }, { 'match', string.rep('a', 300), string.rep('a?', 250) },
  { 'match', nil, 'x' }, { 'find', 'x', nil }, { 'find', 'x', 'x', 'y' },
  { 'gsub', 'hello world', 'o', '0' }, { 'gsub', 'hello world', '(o)', '[%1]' }, { 'gsub', 'hello', '', '-' },
  { 'gsub', 'abc', '%w', '%0%0' }, { 'gsub', 'abc', '%w', '%' }, { 'gsub', 'abc', '%w', '%%%x' }, { 'gsub', 'hello world', '%w+', { hello = 'HI', world = false } },
  { 'gsub', 'hello world', '%w+', function(w) return #w end }, { 'gsub', 'hello world', '%w+', function(w) end },
  { 'gsub', 'hello', 'l', function() return {} end }, { 'gsub', 'abc', 'b', true }, { 'gsub', 'abc', '^a', 'x' },
  { 'gsub', 'aaa', '^a', 'x' }, { 'gsub', 'abc', '.', 'x', 2 }, { 'gsub', 'abc', '.', 'x', 0 }, { 'gsub', 'abc', '.', 'x', -1 },
  { 'gsub', 'abc', '%w', '%2' }, { 'gsub', 'abc', 'b', 5 }, { 'gsub', 'a b c', '%s*', '_' }, { 'gsub', 'abc', '()', '%1' },
  { 'gsub', 'hello', '(l)(l)', '%2%1' }, { 'gsub', 'x = 1, y = 2', '(%w+) = (%w+)', '%2 = %1' },
  { 'gmatch', 'one two  three', '%a+' }, { 'gmatch', 'a,b,,c', '([^,]*)' }, { 'gmatch', 'k1=v1, k2=v2', '(%w+)=(%w+)' },
  { 'gmatch', 'abc', '' }, { 'gmatch', 'abc', '^a' }, { 'gmatch', '^abc', '^a' }, { 'gmatch', 'hello', '()l' }, { 'gmatch', 'x', '%' },
  { 'find', 'abc', '()%1' }, { 'match', 'abc', '()%1' }, { 'gsub', 'abc', '()%1', 'x' }, { 'gmatch', 'abc', '()%1' },
  { 'find', 'abc', '()(b)%1' }, { 'find', 'abb', '()(b)%2' }, { 'find', 'abc', '(()%1)' }, { 'match', 'abc', '()%2' },
}
local lines = {}
for i, c in ipairs(cases) do
  local name, args = c[1], { unpack(c, 2, 6) }
  local results = { pcall(function()
    if name ~= 'gmatch' then return string[name](unpack(args, 1, 5)) end
    local found = {}
    for a, b in string.gmatch(args[1], args[2]) do found[#found + 1] = tostring(a) .. '/' .. tostring(b) end
    return table.concat(found, ' ')
  end) }
  if not results[1] then results[2] = string.gsub(tostring(results[2]), '^[^\n]-:%d+: ', '') end
  -- Bytes outside printable ASCII written as escapes: the text crosses into native code as UTF-8.
  for j = 1, #results do results[j] = string.gsub(tostring(results[j]), '[^\32-\126]', function(c) return '\\' .. string.byte(c) end) end
  lines[#lines + 1] = i .. ' ' .. name .. ': ' .. table.concat(results, '|')
end
out = table.concat(lines, '\n')
)LUA";

//! What LuaJIT's own string library gives for the cases.
std::string libraryResults()
{
	// A fresh state that the script manager has not touched: luaL_openlibs gives it the library's
	// own string functions, which serve as the reference.
	lua_State* L = luaL_newstate();
	luaL_openlibs(L);
	std::string out;
	// The length leaves out the literal's closing zero, which would otherwise be part of the
	// chunk. Both calls return 0 on success, and a failed load skips the run; either failure
	// leaves its message on top of the stack for the branch below. The source also serves as chunk
	// name, and the cases strip the position from errors, so the name does not affect the
	// comparison.
	if (luaL_loadbuffer(L, s_cases, sizeof(s_cases) - 1, s_cases) == 0 && lua_pcall(L, 0, 0, 0) == 0)
	{
		lua_getglobal(L, "out");
		size_t length = 0;
		const char* text = lua_tolstring(L, -1, &length);
		// Copies the text while the state still owns it; lua_close frees the original. A value
		// that is not a string gives a null pointer and length 0, hence an empty result.
		out.assign(text ? text : "", length);
	}
	else
		ADD_FAILURE() << lua_tostring(L, -1);
	lua_close(L);
	// Empty after a failure, which the caller checks for.
	return out;
}

}

// The first case looks for "o w" in "hello world" and finds it at positions 5 to 7, so both runs
// should give the line "1 find: true|5|7". The leading "true" comes from pcall; a case that raises
// an error starts with "false" and carries the message instead.
TEST(StringPatternsTest, TheBudgetedFunctionsGiveWhatTheLibraryGives)
{
	Ref<IScriptManager> manager = makeManager();
	Ref<IScriptContext> script = manager->createContext();
	ASSERT_TRUE(script);
	// The context takes wide text. Bytes above 127 stand in the source as Lua escapes such as
	// \233, so the conversion cannot alter them.
	ASSERT_TRUE(script->executeScript(core::utf8ToUtf16(std::string(s_cases, sizeof(s_cases) - 1)), false, nullptr));
	const std::string expected = libraryResults();
	// Stops here when the reference run failed, since there would be nothing to compare with.
	ASSERT_FALSE(expected.empty());
	// The Lua side has already escaped unprintable bytes, so converting the global back to UTF-8
	// loses nothing.
	const std::string actual = core::utf16ToUtf8(script->getGlobal(L"out").getWideString());

	// Line by line, so that a difference names its case.
	const auto lines = [](const std::string& text) {
		std::vector<std::string> result;
		for (size_t start = 0; start <= text.size();)
		{
			// For the last line find() gives npos, which min() turns into the text's size; start
			// then becomes size + 1 and the loop ends. "a\nb" gives "a" and "b", and an empty text
			// gives one empty line.
			const size_t end = std::min(text.find('\n', start), text.size());
			result.push_back(text.substr(start, end - start));
			start = end + 1;
		}
		return result;
	};
	const std::vector<std::string> expectedLines = lines(expected);
	const std::vector<std::string> actualLines = lines(actual);
	// Not fatal, so the lines both sides have are still compared and the first difference can be
	// seen.
	EXPECT_EQ(expectedLines.size(), actualLines.size());
	for (size_t i = 0; i < expectedLines.size() && i < actualLines.size(); ++i)
		EXPECT_EQ(expectedLines[i], actualLines[i]);
}
