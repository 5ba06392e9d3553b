#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Script/AutoScriptClass.h"
#include "Script/Lua/ScriptContextLua.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "Script/ScriptStop.h"
#include "ScriptTestClasses.h"

using namespace korvane;
using namespace korvane::script;
using namespace korvane::script::test;
using korvane::test::LogCapture;

namespace
{

class BuiltinLoopsTest : public ScriptTestBase
{
};

const wchar_t* const BudgetSpentLine = L"script stopped after 10000000 instructions";

bool mentions(const std::wstring& text, const std::wstring& part)
{
	return text.find(part) != std::wstring::npos;
}

//! Builtins that call values call each other without running an instruction.
const struct
{
	const char* label;
	const wchar_t* source;
} s_loops[] = {
	{ "__tostring is tostring", L"tostring(setmetatable({}, { __tostring = tostring }))" },
	{ "through __call", L"local m = {} local t = setmetatable({}, m) m.__call = tostring m.__tostring = t t()" },
	{ "inside pcall", L"pcall(tostring, setmetatable({}, { __tostring = tostring }))" },
	{ "inside a coroutine", L"coroutine.wrap(function() tostring(setmetatable({}, { __tostring = tostring })) end)()" },
	{ "tostring as a coroutine", L"coroutine.wrap(tostring)(setmetatable({}, { __tostring = tostring }))" },
	{ "resumed coroutine", L"coroutine.resume(coroutine.create(tostring), setmetatable({}, { __tostring = tostring }))" },
	{ "pcall as its own __call", L"local t = setmetatable({}, { __call = pcall }) t()" },
	{ "pcall of it", L"pcall(setmetatable({}, { __call = pcall }))" },
	{ "pcall of pcall", L"pcall(pcall, pcall, pcall, pcall, tostring, setmetatable({}, { __tostring = tostring }))" },
	{ "xpcall", L"xpcall(tostring, tostring, setmetatable({}, { __tostring = tostring }))" },
	{ "xpcall as __call", L"local t = setmetatable({}, { __call = xpcall }) t(t)" },
	{ "__index", L"local m = { __tostring = tostring, __index = tostring } local x = setmetatable({}, m).x" },
	{ "__newindex", L"local m = { __tostring = tostring, __newindex = tostring } setmetatable({}, m).x = 1" },
	{ "__concat", L"local m = { __tostring = tostring, __concat = tostring } local x = setmetatable({}, m) .. 'a'" },
	{ "__lt", L"local m = { __tostring = tostring, __lt = tostring } local t = setmetatable({}, m) local x = t < t" },
	{ "__eq", L"local m = { __tostring = tostring, __eq = tostring } local x = setmetatable({}, m) == setmetatable({}, m)" },
	{ "__unm", L"local m = { __tostring = tostring, __unm = tostring } local x = -setmetatable({}, m)" },
	{ "string.format", L"string.format('%s', setmetatable({}, { __tostring = tostring }))" },
	{ "print", L"print(setmetatable({}, { __tostring = tostring }))" },
	{ "gsub with a table", L"local m = { __tostring = tostring, __index = tostring } string.gsub('aaa', 'a', setmetatable({}, m))" },
	{ "gsub with tostring", L"string.gsub(string.rep('a', 200000), 'a', tostring)" },
	{ "sort with a builtin", L"local t = setmetatable({}, { __tostring = tostring }) table.sort({ t, t, t }, tostring)" },
	{ "select and unpack", L"select('#', unpack({}, 1, 1e7))" },
	{ "__index is rawget", L"local t = setmetatable({}, { __index = rawget }) local x = t.x" },
	{ "__index chain", L"local a = {} for i = 1, 500 do a = setmetatable({}, { __index = a }) end local x = a.y" },
	{ "__call is coroutine.wrap", L"setmetatable({}, { __call = coroutine.wrap })()" },
	{ "wrapped pcall as __call", L"coroutine.wrap(pcall)(setmetatable({}, { __call = pcall }))" },
	{ "load with a native reader", L"load(math.random)" },
	{ "load with tostring", L"load(tostring)" },
	{ "empty text repeated", L"string.rep('', 1e9) string.rep('', 1e9, '')" },
};

}

TEST_F(BuiltinLoopsTest, LoopsOfBuiltinsEndAndTheBudgetHoldsAfterwards)
{
	// Each case runs caught, then an endless loop: only the instruction budget may stop the call,
	// not the time limit, the memory cap or a crash.
	for (const auto& c : s_loops)
	{
		SCOPED_TRACE(c.label);
		Ref<IScriptContext> script = context(
			L"function event() n = 1 pcall(function() " + std::wstring(c.source) + L" end) n = 2 while true do n = n + 1 end end\n"
			L"function after() return 'next' end");
		LogCapture errors;
		EXPECT_TRUE(script->executeFunction(L"event", 0, nullptr).isVoid());
		const std::vector<std::wstring> lines = errors.lines();
		ASSERT_EQ(1u, lines.size());
		EXPECT_TRUE(mentions(lines[0], BudgetSpentLine)) << lines[0];
		// A case may spend the whole budget itself.
		EXPECT_GE(script->getGlobal(L"n").getInteger(), 1);
		EXPECT_EQ(L"next", script->executeFunction(L"after", 0, nullptr).getWideString());
	}
}

TEST_F(BuiltinLoopsTest, ATopLevelLoopingInBuiltinsEnds)
{
	// At the top level, the loop gives an error that the top level keeps to itself.
	for (const auto& c : s_loops)
	{
		SCOPED_TRACE(c.label);
		Ref<IScriptContext> script = manager->createContext();
		LogCapture errors;
		script->executeScript(L"function event() return 'loaded' end\n" + std::wstring(c.source), false, nullptr);
		EXPECT_EQ(L"loaded", script->executeFunction(L"event", 0, nullptr).getWideString());
	}
}

TEST_F(BuiltinLoopsTest, TheWrappedBuiltinsBehaveAsBefore)
{
	Ref<IScriptContext> script = context(
		L"local t = setmetatable({}, { __tostring = function() return 'tee', 'extra' end })\n"
		L"text = tostring(12) .. tostring('s') .. tostring(nil) .. tostring(true) .. tostring(t)\n"
		L"count = select('#', tostring(t))\n"
		L"okCount = select('#', pcall(function() return 1, nil, 3 end))\n"
		L"local ok, message = pcall(error, 'raised', 0)\n"
		L"caught = tostring(ok) .. ' ' .. message\n"
		L"local ok2, message2 = pcall(tostring)\n"
		L"missing = tostring(ok2) .. ' ' .. tostring(string.find(message2, \"bad argument #1 to 'tostring'\", 1, true) ~= nil)\n"
		L"local calls = 0\n"
		L"local callable = setmetatable({}, { __call = function(self, a) calls = calls + a return 'called' end })\n"
		L"local _, result = pcall(callable, 5)\n"
		L"viaCall = result .. calls\n");
	EXPECT_EQ(L"12sniltruetee", script->getGlobal(L"text").getWideString());
	EXPECT_EQ(1, script->getGlobal(L"count").getInteger());
	EXPECT_EQ(4, script->getGlobal(L"okCount").getInteger());
	EXPECT_EQ(L"false raised", script->getGlobal(L"caught").getWideString());
	EXPECT_EQ(L"false true", script->getGlobal(L"missing").getWideString());
	EXPECT_EQ(L"called5", script->getGlobal(L"viaCall").getWideString());
}

namespace
{

void stopProgram(Door*)
{
	requestScriptStop();
}

//! Lifts the request when the test ends, whatever happens in it.
struct StopRequestLifted
{
	~StopRequestLifted() { requestScriptStop(false); }
};

}

TEST(ProgramStopTest, ARequestToStopEndsTheRunningScriptAndEveryLaterOne)
{
	Ref<AutoScriptClass<Door>> doorClass = makeDoorClass();
	doorClass->addMethod(L"stopProgram", &stopProgram);
	Ref<ScriptManagerLua> manager = new ScriptManagerLua();
	manager->registerClass(doorClass);
	Ref<IScriptContext> script = makeContext(manager,
		L"function event(door) n = 0 door:stopProgram() while true do n = n + 1 end end\n"
		L"function quick() return 1 end\n"
		L"function spin() while true do end end\n");
	Ref<Door> door = new Door();
	const Any argv[] = { Any(door.ptr()) };
	const StopRequestLifted lifted;
	LogCapture errors;
	EXPECT_TRUE(script->executeFunction(L"event", 1, argv).isVoid());
	ASSERT_EQ(1u, errors.lines().size());
	EXPECT_TRUE(mentions(errors.lines()[0], L"script stopped; the program is ending")) << errors.lines()[0];
	// Stopped at the first look, long before the budget.
	EXPECT_LT(script->getGlobal(L"n").getInteger(), 10000);

	// Short calls still finish; long ones stop at once, in any context.
	EXPECT_EQ(1, script->executeFunction(L"quick", 0, nullptr).getInteger());
	Ref<IScriptContext> other = makeContext(manager, L"function spin() n = 0 while true do n = n + 1 end end");
	EXPECT_TRUE(other->executeFunction(L"spin", 0, nullptr).isVoid());
	EXPECT_LT(other->getGlobal(L"n").getInteger(), 10000);
	EXPECT_TRUE(scriptStopRequested());
	// A program stop is no fault of the script: it is not switched off for it.
	for (int i = 0; i < 5; ++i)
		script->executeFunction(L"spin", 0, nullptr);
	requestScriptStop(false);
	EXPECT_EQ(1, script->executeFunction(L"quick", 0, nullptr).getInteger());
}
