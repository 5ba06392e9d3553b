/*
 * Runs Lua snippets whose work happens inside library functions rather than in script
 * instructions, and checks that the limits on a call still end them, that the context can be used
 * afterwards, and that the functions otherwise give the expected results and error messages.
 * Tables of labelled snippets feed the tests: s_loops runs both inside an event and at the top
 * level, s_callbacks under a processor time ceiling, s_builtinErrors with and without pcall. In
 * the limit tests, a script global n records how far the event got, and a LogCapture collects the
 * line a stop writes. The last test raises a stop request shared by all contexts, so it has to
 * lift it again.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Common/BuildKind.h"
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
using korvane::test::withinBound;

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
	// Set into a function body on one line and also run at the top level, so a snippet has to be
	// whole statements and may not end in a -- comment, which would swallow the text after it. In
	// the first row, tostring(t) finds tostring as the __tostring of t and calls it with t again,
	// without end.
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
	{ "sort with load", L"local t = {} for i = 1, 1000 do t[i] = i * 0.37 end table.sort(t, load)" },
	{ "sort with the iterator of pairs", L"local x = {} x[x] = true local t = {} for i = 1, 1000 do t[i] = x end table.sort(t, (pairs(x)))" },
	{ "sort with a gmatch iterator", L"local t = {} for i = 1, 1000 do t[i] = i end table.sort(t, string.gmatch(string.rep('a', 1e5), 'a'))" },
	{ "sort with table.insert", L"local t = {} for i = 1, 1000 do t[i] = {} end table.sort(t, table.insert)" },
	{ "gsub with load", L"string.gsub(string.rep('1', 1000), '%d', load)" },
	{ "gsub with __index load", L"string.gsub(string.rep('1', 1000), '%d', setmetatable({}, { __index = load }))" },
	{ "__lt is rawequal", L"local m = { __lt = rawequal } local t = {} for i = 1, 1000 do t[i] = setmetatable({}, m) end table.sort(t)" },
	{ "__lt is table.maxn", L"local x = setmetatable({ 1, 2, 3 }, { __lt = table.maxn }) local t = {} for i = 1, 1000 do t[i] = x end table.sort(t)" },
	{ "xpcall with load", L"local t = {} for i = 1, 1000 do t[i] = i end table.sort(t, function(a, b) return xpcall(load, load, a) end)" },
	{ "load reading a number", L"local n = 0 load(function() n = n + 1 return n < 1000 and 12345.678 or nil end)" },
	{ "yield as a comparator", L"coroutine.wrap(function() table.sort({ 3, 2, 1 }, coroutine.yield) end)()" },
};

//! Builtins that another builtin's C code calls again and again without running an instruction, each
//! call doing work no instruction pays for: only a check on every call stops them at the limits.
const struct
{
	const char* label;
	// Runs bare between n = 1 and n = 2, with no pcall around it. In the last row the pattern
	// matches each of 3,000,000 digits, so a single call of gsub would call load up to 3,000,000
	// times.
	const wchar_t* source;
} s_callbacks[] = {
	{ "sort with load", L"local t = {} for i = 1, 100000 do t[i] = i * 0.37 end table.sort(t, load)" },
	{ "sort with loadstring", L"local t = {} for i = 1, 100000 do t[i] = tostring(i) .. '+' end table.sort(t, loadstring)" },
	{ "__lt is table.maxn", L"local x = {} for i = 1, 400000 do x[i] = i end setmetatable(x, { __lt = table.maxn }) local t = {} for i = 1, 10000 do t[i] = x end table.sort(t)" },
	{ "gsub with load", L"string.gsub(string.rep('1', 3000000), '%d', load)" },
};


//! Three times the time limit of 2 seconds: far above what a stopped call takes, far below what
//! these calls took when only instructions looked at the limits.
constexpr double CpuCeiling = 6.0;

TEST_F(BuiltinLoopsTest, LoopsOfBuiltinsEndAndTheBudgetHoldsAfterwards)
{
	// Each case runs caught, then an endless loop: only the instruction budget may stop the call,
	// not the time limit, the memory cap or a crash.
	for (const auto& c : s_loops)
	{
		SCOPED_TRACE(c.label);
		// When a case ends or raises an error, pcall returns, n becomes 2 and the loop counts on
		// until the budget is gone. When the stop comes inside the case, pcall does not hold it
		// back and n stays 1.
		Ref<IScriptContext> script = context(
			L"function event() n = 1 pcall(function() " + std::wstring(c.source) + L" end) n = 2 while true do n = n + 1 end end\n"
			L"function after() return 'next' end");
		LogCapture errors;
		EXPECT_TRUE(script->executeFunction(L"event", 0, nullptr).isVoid());
		const std::vector<std::wstring> lines = errors.lines();
		// ASSERT leaves the test here, because lines[0] would be read out of bounds on an empty
		// list.
		ASSERT_EQ(1u, lines.size());
		EXPECT_TRUE(namesTheStop(lines[0], BudgetSpentLine)) << lines[0];
		// A case may spend the whole budget itself.
		EXPECT_GE(script->getGlobal(L"n").getInteger(), 1);
		// A stop ends one call, not the context: the next call must run to its end and return
		// normally.
		EXPECT_EQ(L"next", script->executeFunction(L"after", 0, nullptr).getWideString());
	}
}

TEST_F(BuiltinLoopsTest, BuiltinsCalledBackByBuiltinsStopAtTheLimits)
{
	for (const auto& c : s_callbacks)
	{
		SCOPED_TRACE(c.label);
		Ref<IScriptContext> script = context(L"function event() n = 1 " + std::wstring(c.source) + L" n = 2 end\nfunction after() return 'next' end");
		LogCapture errors;
		// The clock is read after the context was made, so loading the script does not count
		// towards the ceiling.
		const double start = threadSeconds();
		EXPECT_TRUE(script->executeFunction(L"event", 0, nullptr).isVoid());
		const double spent = threadSeconds() - start;
		EXPECT_TRUE(withinBound(spent, CpuCeiling));
		// Stopped inside the builtin, by the budget or, where the calls are slow, by the time limit.
		EXPECT_EQ(1, script->getGlobal(L"n").getInteger());
		const std::vector<std::wstring> lines = errors.lines();
		ASSERT_EQ(1u, lines.size());
		EXPECT_TRUE(mentions(lines[0], BudgetSpentLine) || mentions(lines[0], L"script stopped after 2 seconds")) << lines[0];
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
		// event is defined ahead of the snippet because an error in the snippet ends the chunk at
		// that point; the definition is by then in place. Neither the result nor the captured
		// lines are checked, since the test only asks that the loop ends and the context stays
		// usable.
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
	// __tostring returns two values, of which tostring may pass on only the first, so count is 1.
	EXPECT_EQ(1, script->getGlobal(L"count").getInteger());
	EXPECT_EQ(4, script->getGlobal(L"okCount").getInteger());
	EXPECT_EQ(L"false raised", script->getGlobal(L"caught").getWideString());
	EXPECT_EQ(L"false true", script->getGlobal(L"missing").getWideString());
	// __call gets the table as self and 5 as a, so calls becomes 5 and is joined to 'called'.
	EXPECT_EQ(L"called5", script->getGlobal(L"viaCall").getWideString());

	// Every builtin is checked: levels, yields, names in errors and results stay as the library's.
	script = context(
		L"local function f() error('deep', 2) end\n"
		L"local function g() f() end\n"
		L"local _, m = pcall(g) level = string.match(m, ':(%d+): deep$')\n"
		L"local env = { x = 'mine' } local function h() local get = getfenv setfenv(1, env) return get(1).x end\n"
		L"fenv = h() .. tostring(getfenv(1) == _G)\n"
		L"local co = coroutine.wrap(function() local y = coroutine.isyieldable() coroutine.yield(y) return 'done' end)\n"
		L"yields = tostring(co()) .. co()\n"
		L"local _, upper = pcall(string.upper) local _, sort = pcall(table.sort) local _, floor = pcall(math.floor)\n"
		L"named = upper .. '|' .. sort .. '|' .. floor\n"
		L"local keys = 0 for k, v in pairs({ a = 1, b = 2, 3 }) do keys = keys + 1 end\n"
		L"results = keys .. select('#', unpack({ 1, 2, 3 })) .. string.rep('ab', 2, '-') .. table.maxn({ 1, 2, [7] = 1 }) .. math.floor(2.5) .. tostring(next({}))\n");
	EXPECT_EQ(2, script->getGlobal(L"level").getInteger());
	// h fetches getfenv into a local first, because env has no such name once setfenv has switched
	// to it. Level 1 must still mean h, which gives 'mine', while the chunk's own environment
	// stays _G.
	EXPECT_EQ(L"minetrue", script->getGlobal(L"fenv").getWideString());
	EXPECT_EQ(L"truedone", script->getGlobal(L"yields").getWideString());
	// pcall calls these directly, with no script line as the caller, so the messages name the
	// function but have no position in front.
	EXPECT_EQ(L"bad argument #1 to 'upper' (string expected, got no value)|bad argument #1 to 'sort' (table expected, got no value)|"
			  L"bad argument #1 to 'floor' (number expected, got no value)",
		script->getGlobal(L"named").getWideString());
	// Piece by piece: 3 keys, 3 unpacked values, 'ab-ab', the largest key 7, 2.5 floored to 2, and
	// nil from next on an empty table.
	EXPECT_EQ(L"33ab-ab72nil", script->getGlobal(L"results").getWideString());
}

//! Builtins failing on line 2 of a script: the messages as LuaJIT gives them.
const struct
{
	const char* label;
	const wchar_t* call;
	// The text after the position, which the test puts in front of each row, those of assert
	// included.
	const wchar_t* message;
} s_builtinErrors[] = {
	{ "a missing argument", L"string.upper()", L"bad argument #1 to 'upper' (string expected, got no value)" },
	{ "assert", L"assert(false)", L"assertion failed!" },
	{ "assert with a message", L"assert(false, 'boom')", L"boom" },
	{ "an argument of the wrong type", L"setmetatable(1, {})", L"bad argument #1 to 'setmetatable' (table expected, got number)" },
	{ "an argument out of range", L"select(-5, 1)", L"bad argument #1 to 'select' (index out of range)" },
	{ "a method, whose self is no argument", L"('x'):rep()", L"bad argument #1 to 'rep' (number expected, got no value)" },
	{ "a method on a bad self", L"local s = setmetatable({}, { __index = string }) s:upper()", L"calling 'upper' on bad self (string expected, got table)" },
	{ "a local name", L"local up = string.upper up()", L"bad argument #1 to 'up' (string expected, got no value)" },
	{ "an error of the function's own", L"table.concat({ {} })", L"invalid value (table) at index 1 in table for 'concat'" },
	{ "tostring", L"tostring()", L"bad argument #1 to 'tostring' (value expected)" },
	{ "sort's comparator", L"table.sort({ 3, 2, 1 }, 5)", L"bad argument #2 to 'sort' (function expected, got number)" },
	{ "an order function", L"local t = {} for i = 1, 100 do t[i] = i end table.sort(t, function() return true end)", L"invalid order function for sorting" },
	{ "load", L"load(nil)", L"bad argument #1 to 'load' (function expected, got nil)" },
};

TEST_F(BuiltinLoopsTest, BuiltinErrorsSayWhereTheScriptCalledThem)
{
	for (const auto& c : s_builtinErrors)
	{
		SCOPED_TRACE(c.label);
		Ref<IScriptContext> script = context(
			L"function event()\n"
			L"  " + std::wstring(c.call) + L"\n"
			L"end\n"
			L"function caught() return select(2, pcall(event)) end\n");
		// The chunk is named after the first line of its source, with dots for the rest, and the
		// call stands on the second line. A change to that first line of the script changes this
		// text as well.
		const std::wstring expected = L"[string \"function event()...\"]:2: " + std::wstring(c.message);
		EXPECT_EQ(expected, script->executeFunction(L"caught", 0, nullptr).getWideString());
		LogCapture errors;
		EXPECT_TRUE(script->executeFunction(L"event", 0, nullptr).isVoid());
		ASSERT_EQ(1u, errors.lines().size());
		EXPECT_EQ(L"LUA PANIC; Unrecoverable error \"" + expected + L"\"", errors.lines()[0]);
	}

	// What a builtin calls raises its errors as they are.
	Ref<IScriptContext> script = context(
		L"plain = select(2, pcall(table.sort, { 3, 2, 1 }, function() error('mine', 0) end))\n"
		L"placed = string.match(select(2, pcall(table.sort, { 3, 2, 1 }, function() error('mine') end)), '^%[string \"plain.-%]:(%d+): mine$')\n"
		L"value = select(2, pcall(tostring, setmetatable({}, { __tostring = function() error({ 'table' }) end })))[1]\n");
	// Level 0 adds no position, so the comparator's message must come through sort without one.
	EXPECT_EQ(L"mine", script->getGlobal(L"plain").getWideString());
	EXPECT_EQ(2, script->getGlobal(L"placed").getInteger());
	// An error value need not be text: the table raised in __tostring must arrive as a table, so
	// that index 1 can be read.
	EXPECT_EQ(L"table", script->getGlobal(L"value").getWideString());
}

TEST_F(BuiltinLoopsTest, ACoroutineYieldsFromTheMetamethodTostringCalls)
{
	Ref<IScriptContext> script = context(
		L"local object = setmetatable({}, { __tostring = function(self) local said = coroutine.yield('asked') return 'told ' .. said end })\n"
		L"local co = coroutine.wrap(function() return tostring(object) end)\n"
		L"result = co() .. '|' .. co('back')\n");
	// The first co() runs into __tostring and yields 'asked'; co('back') makes that yield return
	// 'back', and tostring then finishes with 'told back'. This needs tostring to allow a yield
	// across its call of the metamethod.
	EXPECT_EQ(L"asked|told back", script->getGlobal(L"result").getWideString());
}

// Registered as a method of Door, so a script can raise the request in the middle of its own call;
// the door it is called on is not used.
void stopProgram(Door*)
{
	requestScriptStop();
}

//! Lifts the request when the test ends, whatever happens in it.
struct StopRequestLifted
{
	~StopRequestLifted() { requestScriptStop(false); }
};

TEST(ProgramStopTest, ARequestToStopEndsTheRunningScriptAndEveryLaterOne)
{
	Ref<ScriptManagerLua> manager = makeDoorManagerWith(L"stopProgram", &stopProgram);
	Ref<IScriptContext> script = makeContext(manager,
		L"function event(door) n = 0 door:stopProgram() while true do n = n + 1 end end\n"
		L"function quick() return 1 end\n"
		L"function spin() while true do end end\n");
	Ref<Door> door = new Door();
	const Any argv[] = { Any(door.ptr()) };
	// Stands before the first call that raises the request, because ASSERT_EQ below can leave the
	// test early. A request left set would cut short long scripts in later tests of the same
	// process.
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
	// Stopping a script does not use the request up; it holds until it is lifted.
	EXPECT_TRUE(scriptStopRequested());
	// A program stop is no fault of the script: it is not switched off for it.
	for (int i = 0; i < 5; ++i)
		script->executeFunction(L"spin", 0, nullptr);
	requestScriptStop(false);
	EXPECT_EQ(1, script->executeFunction(L"quick", 0, nullptr).getInteger());
}

}
