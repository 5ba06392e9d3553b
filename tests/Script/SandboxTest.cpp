/*
 * Runs small Lua scripts in a script context and checks from native code what they can reach,
 * load, hold on to and use up. A script leaves its findings in globals or return values, which
 * come back as Any values, with nil read as void. What goes wrong inside a script reaches the
 * native caller as a void or false result plus a line in the error log, so a LogCapture has to
 * exist before the call whose line it should hold. Limits are counted per call from native code,
 * while stops add up over the life of a context.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Script/Lua/ScriptContextLua.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "ScriptTestClasses.h"

using namespace korvane;
using namespace korvane::script;
using namespace korvane::script::test;
using korvane::test::LogCapture;

namespace
{

// Adds nothing to ScriptTestBase; TEST_F takes the fixture's class name as the name of the suite.
class SandboxTest : public ScriptTestBase
{
};

bool contains(const std::wstring& text, const std::wstring& part)
{
	return text.find(part) != std::wstring::npos;
}

TEST_F(SandboxTest, ForbiddenGlobalsAreAbsent)
{
	Ref<IScriptContext> script = context(L"");
	const wchar_t* absent[] = {
		L"io", L"os", L"package", L"debug", L"require", L"module", L"dofile", L"loadfile", L"jit", L"ffi", L"newproxy", L"bit",
	};
	for (const wchar_t* name : absent)
		EXPECT_FALSE(script->haveFunction(name)) << name;

	// What scripts are given.
	const wchar_t* present[] = {
		L"print", L"pairs", L"pcall", L"xpcall", L"load", L"loadstring", L"setmetatable", L"coroutine", L"table", L"string", L"math",
	};
	// coroutine, table, string and math are tables, so haveFunction has to answer true for library
	// tables as well. Without that, the false answers above would say nothing about io or os.
	for (const wchar_t* name : present)
		EXPECT_TRUE(script->haveFunction(name)) << name;
	// The wrapped coroutine hands its yielded value back as the result: floor(2.5) gives 2, then
	// "aa" and "b" are joined on, which makes "2aab".
	EXPECT_TRUE(script->executeScript(L"ok = coroutine.wrap(function() coroutine.yield(math.floor(2.5) .. string.rep('a', 2) .. table.concat({ 'b' })) end)()", false, nullptr));
	EXPECT_EQ(L"2aab", script->getGlobal(L"ok").getWideString());
}

TEST_F(SandboxTest, OnlyTextChunksLoad)
{
	// Each way of loading gets the same dumped function: plain, with the binary mode asked for by
	// name, and in pieces from a reader, whose nil after the one piece ends the chunk. The text
	// chunks are called at once, so their globals hold results, not functions.
	Ref<IScriptContext> script = context(
		L"local dumped = string.dump(function() return 1 end)\n"
		L"binaryLoad, loadMessage = load(dumped)\n"
		L"binaryString = loadstring(dumped)\n"
		L"binaryForced = load(dumped, 'name', 'b')\n"
		L"local pieces = { dumped }\n"
		L"binaryReader = load(function() return table.remove(pieces, 1) end)\n"
		L"textLoad = load('return 6 * 7')()\n"
		L"textString = loadstring('return 6 * 6')()\n");
	const wchar_t* refused[] = { L"binaryLoad", L"binaryString", L"binaryForced", L"binaryReader" };
	// A global that was never assigned would be void too. The numbers read below come from the
	// last lines of the script, so they also show that it ran to its end.
	for (const wchar_t* name : refused)
		EXPECT_TRUE(script->getGlobal(name).isVoid()) << name;
	EXPECT_FALSE(script->getGlobal(L"loadMessage").getWideString().empty());
	EXPECT_EQ(42, script->getGlobal(L"textLoad").getInteger());
	EXPECT_EQ(36, script->getGlobal(L"textString").getInteger());

	// A script text that is bytecode is refused as well.
	LogCapture errors;
	// Lua tells bytecode from text by the leading escape character. The hex escape stops before
	// the L, which is no hex digit.
	std::wstring bytecode = L"\x1bLJ";
	bytecode += wchar_t(2);
	bytecode += L"rest";
	EXPECT_FALSE(script->executeScript(bytecode, false, nullptr));
	ASSERT_EQ(1u, errors.lines().size());
	EXPECT_EQ(0u, errors.lines()[0].find(L"LUA syntax error; "));
}

TEST_F(SandboxTest, ObjectUserdataCannotBeReleasedByScripts)
{
	// The object reaches Lua as a table that keeps its userdata in slot -2, and rawget reads it
	// past any metamethod. getmetatable gives false only when the metatable's __metatable field
	// says so; a missing box would give nil, which is not equal to false. With the metatable out
	// of reach, a script cannot call the finalizer in it.
	Ref<IScriptContext> script = context(
		L"function event(door)\n"
		L"  local box = rawget(door, -2)\n"
		L"  hidden = getmetatable(box) == false\n"
		L"  return door\n"
		L"end\n");
	Ref<Door> door = new Door();
	const Any argv[] = { Any(door.ptr()) };
	// Counted after argv is built, so whatever argv holds is in both counts.
	const int32_t references = door->getReferenceCount();
	EXPECT_EQ(door.ptr(), script->executeFunction(L"event", 1, argv).getObjectPointer());
	EXPECT_TRUE(script->getGlobal(L"hidden").getBoolean());
	// Lua 5.1 finalizes a userdata in one collection and frees it in a later one, hence two. A
	// higher count afterwards would mean a reference kept, a lower one a reference released twice.
	ASSERT_TRUE(script->executeScript(L"collectgarbage() collectgarbage()", false, nullptr));
	EXPECT_EQ(references, door->getReferenceCount());
}

TEST_F(SandboxTest, RunawayScriptsAreStoppedAndTheNextEventRuns)
{
	// Besides plain loops, the cases cover code that could outlive a stop. pcall, xpcall and
	// coroutine.resume normally catch errors, so a stop they swallowed would let the outer loop go
	// on. The tail call never grows the stack, so no overflow ends it, and the last three loop
	// inside a function that the interpreter or a library calls back.
	const struct { const char* label; const wchar_t* source; } cases[] = {
		{ "while", L"function event() n = 0 while true do n = n + 1 end end" },
		{ "repeat", L"function event() n = 0 repeat n = n + 1 until false end" },
		{ "numeric for", L"function event() n = 0 for i = 1, 1e300 do n = n + 1 end end" },
		{ "tail call", L"local function spin(k) n = k return spin(k + 1) end function event() return spin(0) end" },
		{ "pcall in a loop", L"function event() n = 0 while true do n = n + 1 pcall(function() while true do end end) end end" },
		{ "pcall of pcall", L"function event() n = 0 while true do n = n + 1 pcall(pcall, pcall, function() while true do end end) end end" },
		{ "coroutine", L"function event() n = 0 while true do n = n + 1 coroutine.resume(coroutine.create(function() while true do end end)) end end" },
		{ "xpcall handler", L"function event() n = 0 while true do n = n + 1 xpcall(function() while true do end end, function() while true do end end) end end" },
		{ "metamethod", L"function event() n = 0 local t = setmetatable({}, { __index = function() while true do n = n + 1 end end }) return t.x end" },
		{ "string callback", L"function event() n = 0 return (string.gsub(string.rep('a', 100), 'a', function() while true do n = n + 1 end end)) end" },
		{ "table sort comparator", L"function event() n = 0 table.sort({ 3, 2, 1 }, function(a, b) while true do n = n + 1 end end) end" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.label);
		// A new context for every case, since stops add up and the third would switch a shared one
		// off.
		Ref<IScriptContext> script = context(std::wstring(c.source) + L"\nfunction after() return 'next' end");
		LogCapture errors;
		EXPECT_TRUE(script->executeFunction(L"event", 0, nullptr).isVoid());
		const std::vector<std::wstring> lines = errors.lines();
		// One line even where protected calls are nested: the stop is reported once, when it
		// reaches the native call.
		ASSERT_EQ(1u, lines.size());
		EXPECT_EQ(0u, lines[0].find(L"LUA PANIC; Unrecoverable error \"")) << lines[0];
		EXPECT_TRUE(contains(lines[0], L"script stopped after 10000000 instructions")) << lines[0];
		// Each pass of a loop takes several instructions, so the count stays below the budget.
		const int32_t passes = script->getGlobal(L"n").getInteger();
		// Where the endless loop sits inside a protected call, the first pass already uses up the
		// budget, so n may be no more than 1.
		EXPECT_GT(passes, 0);
		EXPECT_LT(passes, ScriptContextLua::InstructionLimit);
		// A single stop leaves the context usable, with its globals and functions in place.
		EXPECT_EQ(L"next", script->executeFunction(L"after", 0, nullptr).getWideString());
	}
}

TEST_F(SandboxTest, RunawayMetamethodsOfTheGlobalsAreStoppedToo)
{
	// Reading a global runs no lua_pcall of its own: the stop unwinds to the native call.
	Ref<IScriptContext> script = context(
		L"setmetatable(_G, { __index = function() while true do end end })\n"
		L"function event() while true do end end\n");
	LogCapture errors;
	// Only a missing name asks __index. event is present, so finding it does not enter the
	// metamethod, and the third stop comes from its own loop.
	EXPECT_TRUE(script->getGlobal(L"missing").isVoid());
	EXPECT_FALSE(script->haveFunction(L"missing"));
	// The hook still works afterwards.
	EXPECT_TRUE(script->executeFunction(L"event", 0, nullptr).isVoid());
	// Three calls stopped by a limit switch the context off.
	const std::vector<std::wstring> lines = errors.lines();
	// One line for each of the three stopped calls, then the switch-off.
	ASSERT_EQ(4u, lines.size());
	for (size_t i = 0; i < 3; ++i)
		EXPECT_TRUE(contains(lines[i], L"script stopped after")) << lines[i];
	EXPECT_EQ(L"Script switched off; stopped by its limits 3 times", unnamed(lines[3]));
}

TEST_F(SandboxTest, TheBudgetCoversNestedCallsAndStartsAgainForTheNextCall)
{
	// An empty numeric loop takes one instruction a pass: six million fit the budget once, twice they
	// do not, since all that one call from native code runs shares one budget.
	Ref<IScriptContext> script = context(
		L"function spend() for i = 1, 6000000 do end return true end\n"
		L"function twice() spend() return spend() end\n");
	LogCapture errors;
	// Together the three calls run 18 million passes, well over the budget of 10 million, so they
	// pass only if each starts with a full one.
	for (int i = 0; i < 3; ++i)
		EXPECT_TRUE(script->executeFunction(L"spend", 0, nullptr).getBoolean());
	EXPECT_TRUE(errors.lines().empty());
	// Two nested calls of 6 million passes make 12 million, so the second is cut off and its true
	// never comes back.
	EXPECT_TRUE(script->executeFunction(L"twice", 0, nullptr).isVoid());
	EXPECT_EQ(1u, errors.lines().size());
	EXPECT_TRUE(script->executeFunction(L"spend", 0, nullptr).getBoolean());
}

TEST_F(SandboxTest, XpcallKeepsItsResults)
{
	// The first xpcall passes its extra arguments on and returns true, 1, nil, 3, and select
	// counts the nil too, giving 4. Level 0 keeps the script position out of 'inner', so the text
	// can be compared whole. A handler that fails itself yields Lua's fixed message instead of
	// 'again'.
	Ref<IScriptContext> script = context(
		L"okCount = select('#', xpcall(function(...) return ... end, print, 1, nil, 3))\n"
		L"local ok, message = xpcall(function() error('inner', 0) end, function(e) return 'handled ' .. e, 'extra' end)\n"
		L"handled = tostring(ok) .. ' ' .. message\n"
		L"local ok2, message2 = xpcall(function() error('inner') end, function(e) error('again') end)\n"
		L"failedHandler = tostring(ok2) .. ' ' .. message2\n");
	EXPECT_EQ(4, script->getGlobal(L"okCount").getInteger());
	EXPECT_EQ(L"false handled inner", script->getGlobal(L"handled").getWideString());
	EXPECT_EQ(L"false error in error handling", script->getGlobal(L"failedHandler").getWideString());
}

TEST_F(SandboxTest, FinalizersWrittenInLuaNeverRun)
{
	// Only userdata have finalizers in Lua 5.1, and scripts cannot make any; a table's __gc is
	// ignored, so neither the collection nor closing the state runs the endless one.
	Ref<IScriptContext> script = context(L"ran = false setmetatable({}, { __gc = function() ran = true while true do end end }) collectgarbage() collectgarbage()");
	// ran is set before the loop, so a finalizer that was started and then stopped would still
	// show here.
	EXPECT_FALSE(script->getGlobal(L"ran").getBoolean());
	script = nullptr;
}

}
