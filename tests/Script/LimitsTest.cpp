/*
 * Drives Lua scripts into the limits of a script context and checks what the host sees: a void or
 * false result, a log line naming the limit, and a context that can still run its next event. The
 * limits are instructions, memory, time, C stack depth, a stopping thread and log output.
 * Table-driven cases mostly go through expectStopped, while tests that need native objects, a
 * second context or a thread do their own setup. A LogCapture has to exist before the script runs,
 * because the checks count the lines it saw. Limit stops add up within one context and the third
 * switches it off, so a test that reuses a context must keep count of them.
 */
#include <gtest/gtest.h>
#include <cwchar>
#include <string>
#include <vector>
#include "Common/BuildKind.h"
#include "Common/LogCapture.h"
#include "Core/Thread/FunctorMember.h"
#include "Core/Thread/Thread.h"
#include "Core/Thread/ThreadManager.h"
#include "Script/Lua/ScriptContextLua.h"
#include "Script/ScriptLog.h"
#include "ScriptTestClasses.h"

using namespace korvane;
using namespace korvane::script;
using namespace korvane::script::test;
using korvane::test::LogCapture;
using korvane::test::withinBound;

namespace
{

// Gives every case its own context, so a limit stop in one case does not count toward switching
// off the context of the next.
class LimitsTest : public ScriptTestBase
{
protected:
	// Holds borrowed pointers only. A source built at run time must outlive the expectStopped call
	// that reads it.
	struct Case
	{
		const char* label;
		const wchar_t* source;
		const wchar_t* message;
	};

	//! Runs "event" of each case's source: it fails with one panic line holding the message, after
	//! the script did some work (n above 0), and the context's next event runs normally.
	void expectStopped(const std::vector<Case>& cases)
	{
		// Each source has to define "event" and set the global n before its expensive part, since
		// n is read back afterwards as proof that the script got that far.
		for (const Case& c : cases)
		{
			SCOPED_TRACE(c.label);
			// The appended "after" fills a table of 1000 entries instead of just returning, so it
			// needs both instructions and memory. It would fail if the spent budget or the
			// exhausted memory carried over into the next call.
			Ref<IScriptContext> script = context(std::wstring(c.source) + L"\nfunction after() local t = {} for i = 1, 1000 do t[i] = i end return 'next' end");
			// Opened after the context is built, so that only lines from running "event" are
			// counted.
			LogCapture errors;
			EXPECT_TRUE(script->executeFunction(L"event", 0, nullptr).isVoid());
			const std::vector<std::wstring> lines = errors.lines();
			// A failed assertion leaves only this helper: the remaining cases are skipped, but the
			// calling test goes on with what follows. It also guards the lines[0] accesses below.
			ASSERT_EQ(1u, lines.size());
			// Position 0 means that the line begins with this text; finding it further in would
			// not do.
			EXPECT_EQ(0u, lines[0].find(L"LUA PANIC; Unrecoverable error \"")) << lines[0];
			EXPECT_TRUE(namesTheStop(lines[0], c.message)) << lines[0];
			EXPECT_GT(script->getGlobal(L"n").getInteger(), 0);
			EXPECT_EQ(L"next", script->executeFunction(L"after", 0, nullptr).getWideString());
		}
	}
};

// The expected wordings are written out with their numbers instead of being built from the
// engine's constants. Changing a limit therefore means changing the text here too.
const wchar_t* const InstructionsSpent = L"script stopped after 10000000 instructions";
const wchar_t* const NestedTooDeeply = L"script stopped; calls nested too deeply for the C stack";
const wchar_t* const MemorySpent = L"not enough memory; script memory limit of 64 MB reached";
const wchar_t* const TimeSpent = L"script stopped after 2 seconds";

TEST_F(LimitsTest, CallsThatReenterLuaFromCAreStoppedBeforeTheCStackEnds)
{
	expectStopped({
		{ "gsub", L"local function r() n = n + 1 string.gsub('a', 'a', r) end function event() n = 0 r() end", NestedTooDeeply },
		{ "gsub caught", L"local function r() n = n + 1 pcall(string.gsub, 'a', 'a', r) pcall(string.gsub, 'a', 'a', r) end function event() n = 0 r() end", NestedTooDeeply },
		{ "coroutine.wrap", L"local function r() n = n + 1 coroutine.wrap(r)() end function event() n = 0 r() end", L"not enough memory" },
		{ "coroutine.resume", L"local function r() n = n + 1 coroutine.resume(coroutine.create(r)) end function event() n = 0 r() end", NestedTooDeeply },
		{ "gsub in coroutines", L"local function r() n = n + 1 coroutine.wrap(function() string.gsub('a', 'a', r) end)() end function event() n = 0 r() end", NestedTooDeeply },
		{ "table.sort", L"local function r() n = n + 1 table.sort({ 2, 1 }, function() r() return false end) end function event() n = 0 r() end", L"" },
	});
}

// One library call is a single call to the Lua machine however long its matching takes, so
// counting instructions alone would miss this work. For "balance", each of the 50000 opening
// brackets starts a scan to the end of the text, about 50000 * 50000 / 2 = 1.25 billion steps
// against a budget of 10 million. "caught in a loop" shows that pcall cannot be used to carry on
// after the budget is spent.
TEST_F(LimitsTest, PatternWorkIsChargedToTheBudget)
{
	expectStopped({
		{ "find", L"function event() n = 1 return string.find(string.rep('a', 20000), '.-.-.-.-b') end", InstructionsSpent },
		{ "match", L"function event() n = 1 return string.match(string.rep('a', 5000), '(.*)(.*)(.*)x') end", InstructionsSpent },
		{ "gsub", L"function event() n = 1 return string.gsub(string.rep('a', 5000), 'a*a*a*b', '') end", InstructionsSpent },
		{ "gmatch", L"function event() n = 1 for w in string.gmatch(string.rep('a', 5000), 'a-a-a-b') do end end", InstructionsSpent },
		{ "method", L"function event() n = 1 return (string.rep('a', 5000)):match('^(a*)(a*)(a*)$x') end", InstructionsSpent },
		{ "balance", L"function event() n = 1 return string.find(string.rep('(', 50000), '%b()') end", InstructionsSpent },
		{ "plain find in a loop", L"function event() local s = string.rep('a', 1000000) n = 0 for i = 1, 1e6 do n = n + 1 string.find(s, 'b', 1, true) end end", InstructionsSpent },
		{ "caught in a loop", L"function event() n = 0 while true do n = n + 1 pcall(string.find, string.rep('a', 20000), '.-.-.-b') end end", InstructionsSpent },
	});
}

// Covers library functions whose cost grows with the table: inserting at the front of a million
// entries moves all of them in one call.
TEST_F(LimitsTest, LibraryWorkOverWholeTablesIsCharged)
{
	// Filling the table spends part of the budget too. The sources set n to 0 only after the fill,
	// so n above 0 shows that the stop came in the loop under test and not during setup.
	const std::wstring bigTable = L"local t = {} for i = 1, 1000000 do t[i] = i end ";
	// The c_str() pointers stay valid because the joined strings live until the end of this whole
	// statement, including the call. Moving the cases into a named vector first would leave them
	// dangling.
	expectStopped({
		{ "insert at the front", (L"function event() " + bigTable + L"n = 0 while true do n = n + 1 table.insert(t, 1, n) end end").c_str(), InstructionsSpent },
		{ "remove at the front", (L"function event() " + bigTable + L"n = 0 while true do n = n + 1 table.remove(t, 1) table.insert(t, n) end end").c_str(), InstructionsSpent },
		{ "sort", (L"function event() " + bigTable + L"n = 0 while true do n = n + 1 table.sort(t) end end").c_str(), InstructionsSpent },
		{ "concat", L"function event() local t = {} for i = 1, 1000000 do t[i] = '' end n = 0 while true do n = n + 1 table.concat(t) end end", InstructionsSpent },
		{ "collectgarbage", (L"function event() " + bigTable + L"local u = {} for i = 1, 100000 do u[i] = {} end n = 0 while true do n = n + 1 collectgarbage() end end").c_str(), InstructionsSpent },
	});

	// Appending and taking from the end cost nothing extra, and the functions still do their work.
	Ref<IScriptContext> script = context(
		L"function event() local t = {} for i = 1, 100000 do table.insert(t, i) end for i = 1, 50000 do table.remove(t) end\n"
		L"  table.insert(t, 1, 0) table.remove(t, 2) table.sort(t, function(a, b) return a > b end)\n"
		L"  return #t * 10 + t[1] - t[#t] + #table.concat({ 'a', 'b' }, ',') + (collectgarbage('count') > 0 and 1 or 0) end");
	LogCapture errors;
	// 100000 appends less 50000 removals leave 1 to 50000. Inserting 0 in front and removing the
	// second entry, 1, keeps the count at 50000, and the descending sort puts 50000 first and 0
	// last. That gives 50000 * 10 + 50000 - 0, then 3 for the length of "a,b" and 1 for a positive
	// memory count: 550004.
	EXPECT_EQ(500000 + 50000 - 0 + 3 + 1, script->executeFunction(L"event", 0, nullptr).getInteger());
	EXPECT_TRUE(errors.lines().empty());
}

// The cases reach the cap by one huge request, by many medium ones and by doubling. Doubling one
// character gives 2^26 bytes, which is 64 MB, on pass 26, so that loop ends there at the latest.
// The growing lengths in "tables" make each text different, so that Lua cannot share one copy
// between entries.
TEST_F(LimitsTest, MemoryIsCappedPerContext)
{
	expectStopped({
		{ "string.rep", L"function event() n = 1 return string.rep('x', 1e9) end", MemorySpent },
		{ "tables", L"function event() t = {} n = 0 while true do n = n + 1 t[n] = { string.rep('x', 100000 + n) } end end", MemorySpent },
		{ "concatenation", L"function event() local s = 'x' n = 0 while true do n = n + 1 s = s .. s end end", MemorySpent },
	});

	// What one context holds does not count against another: a text of 8 MB would not fit beside the
	// full one's 63 MB and more, and is built far within the time limit in a sanitizer build on a busy machine.
	Ref<IScriptContext> full = manager->createContext();
	// Runs at the top level, so the table stays reachable through the global t and the context
	// remains nearly full while the other one works.
	EXPECT_FALSE(full->executeScript(L"t = {} while true do t[#t + 1] = string.rep('x', 1000000 + #t) end", false, nullptr));
	Ref<IScriptContext> other = context(L"function event() return #string.rep('y', 8000000) end");
	EXPECT_EQ(8000000, other->executeFunction(L"event", 0, nullptr).getInteger());
}

// The text sizes are chosen against two limits: 20000000 and 12000000 bytes exceed the budget of
// 10 million but fit well within 64 MB of memory. It is thus the crossing that is refused, not the
// building of the text.
TEST_F(LimitsTest, TextCrossingIntoNativeCodeIsCharged)
{
	Ref<IScriptContext> script = context(
		L"function large(door) n = 1 door:setName(string.rep('x', 20000000)) end\n"
		L"function many(door) local s = string.rep('y', 1000000) n = 0 for i = 1, 1e6 do n = n + 1 door:setName(s) end end\n"
		L"function small(door) door:setName('front') return door:getName() end\n"
		L"function huge() return string.rep('z', 12000000) end\n");
	Ref<Door> door = new Door();
	// The argument is made from a plain pointer; the Ref above keeps the door alive throughout the
	// calls.
	const Any argv[] = { Any(door.ptr()) };
	LogCapture errors;
	EXPECT_TRUE(script->executeFunction(L"large", 1, argv).isVoid());
	// Refused before the text was converted.
	EXPECT_TRUE(door->getName().empty());
	EXPECT_TRUE(script->executeFunction(L"many", 1, argv).isVoid());
	const int32_t passes = script->getGlobal(L"n").getInteger();
	// More than one pass shows that a text of 1000000 characters is affordable by itself. Fewer
	// than 20 shows that passes are charged by length: 20 of them would carry 20 million
	// characters, twice the budget.
	EXPECT_GT(passes, 1);
	EXPECT_LT(passes, 20);
	const std::vector<std::wstring> lines = errors.lines();
	ASSERT_EQ(2u, lines.size());
	// The budget stops both; where the build is slow enough (sanitizers), the time limit may come first.
	for (const std::wstring& line : lines)
		EXPECT_TRUE(line.find(InstructionsSpent) != std::wstring::npos || line.find(TimeSpent) != std::wstring::npos) << line;
	// Succeeds after two limit stops, with one still left before the context is switched off. The
	// order of the calls matters here: "huge" has to come last.
	EXPECT_EQ(L"front", script->executeFunction(L"small", 1, argv).getWideString());

	// Text coming back to native code is charged as well.
	LogCapture resultErrors;
	EXPECT_TRUE(script->executeFunction(L"huge", 0, nullptr).isVoid());
	// The third call stopped by a limit switches the context off.
	ASSERT_EQ(2u, resultErrors.lines().size());
	EXPECT_EQ(L"Script call \"huge\" failed; its result text is too long (12000000 bytes)", resultErrors.lines()[0]);
	EXPECT_EQ(L"Script switched off; stopped by its limits 3 times", unnamed(resultErrors.lines()[1]));
}

// Both texts together take about 16 MB, well below the memory cap, and a pass runs only a few
// instructions, so neither of those limits is reached before the clock.
TEST_F(LimitsTest, WorkNothingChargesEndsAtTheTimeLimit)
{
	// Comparing two long strings that differ at the end is one instruction that reads all of them.
	expectStopped({
		{ "string comparison", L"function event() local a = string.rep('x', 8000000) .. 'a' local b = string.rep('x', 8000000) .. 'b' n = 0 while true do n = n + 1 local c = a < b end end",
			TimeSpent },
	});
}

// A limit stop during loading makes executeScript return false, even though "event" was already
// defined by then. An ordinary error at the same place does not, as the last part shows.
TEST_F(LimitsTest, ATopLevelStoppedByALimitFailsTheScript)
{
	const struct
	{
		const char* label;
		const wchar_t* source;
		const wchar_t* message;
	} cases[] = {
		{ "endless loop", L"function event() return 1 end while true do end", InstructionsSpent },
		{ "pattern", L"function event() return 1 end string.find(string.rep('a', 20000), '.-.-.-.-b')", InstructionsSpent },
		{ "memory", L"function event() return 1 end t = {} while true do t[#t + 1] = string.rep('x', 1000000 + #t) end", L"script memory limit of 64 MB reached" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.label);
		Ref<IScriptContext> script = manager->createContext();
		LogCapture errors;
		EXPECT_FALSE(script->executeScript(c.source, false, nullptr));
		const std::vector<std::wstring> lines = errors.lines();
		ASSERT_EQ(1u, lines.size());
		EXPECT_EQ(0u, lines[0].find(L"Run script failed; ")) << lines[0];
		EXPECT_TRUE(namesTheStop(lines[0], c.message)) << lines[0];
	}

	// An error of the top level is still its own business.
	Ref<IScriptContext> script = manager->createContext();
	LogCapture errors;
	// The functions defined before the error stay usable, so the load counts as a success and
	// leaves no line in the capture.
	EXPECT_TRUE(script->executeScript(L"function event() return 1 end error('late')", false, nullptr));
	EXPECT_TRUE(errors.lines().empty());
	EXPECT_EQ(1, script->executeFunction(L"event", 0, nullptr).getInteger());
}

// The script runs on a second thread that is asked to stop. The request has to end both a plain
// loop and a single long library call, and quickly in terms of processor time.
TEST_F(LimitsTest, AScriptOnAStoppingThreadIsStopped)
{
	const struct
	{
		const char* label;
		const wchar_t* source;
		//! n stays below it; 0 for a loop, which runs as many passes as the machine's speed allows
		//! until the stop is seen, a millisecond or more of wall time after the call starts.
		int32_t most;
	} cases[] = {
		{ "a loop", L"function event() n = 1 while true do n = n + 1 end end", 0 },
		// The sort starts within a few instructions, so only a look inside it can see the request. With
		// load as the comparator it runs no instruction; unchecked, it took about 10 s.
		{ "a builtin calling builtins", L"t = {} for i = 1, 100000 do t[i] = i * 0.37 end function event() n = 1 table.sort(t, load) n = 2 end", 2 },
	};
	// Shared between the two threads without a lock: the test fills in script before the start and
	// reads the results only after the thread was stopped and destroyed.
	struct Body
	{
		Ref<IScriptContext> script;
		// Starts as a non-void value, so the void check later proves that run() really stored the
		// result of a stopped call. The initial seconds of 0.0 would pass its own check even if
		// nothing had run.
		Any result = Any(true);
		double seconds = 0.0;

		void run()
		{
			// Waits for the stop request, so that the script certainly runs after it.
			Thread* thread = ThreadManager::getInstance().getCurrentThread();
			while (!thread->stopped())
				thread->yield();
			// Taken after the wait, so the time spent waiting for the request is not counted as
			// the script's.
			const double start = threadSeconds();
			result = script->executeFunction(L"event", 0, nullptr);
			seconds = threadSeconds() - start;
		}
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.label);
		Body body;
		body.script = context(c.source);
		LogCapture errors;
		// The functor points at the local body, which must therefore outlive the thread.
		Thread* thread = ThreadManager::getInstance().create(bindFunctor(&body, &Body::run), L"Script stop", -1);
		ASSERT_TRUE(thread);
		ASSERT_TRUE(thread->start());
		EXPECT_TRUE(thread->stop());
		ThreadManager::getInstance().destroy(thread);
		EXPECT_TRUE(body.result.isVoid());
		const std::vector<std::wstring> lines = errors.lines();
		ASSERT_EQ(1u, lines.size());
		EXPECT_NE(std::wstring::npos, lines[0].find(L"script stopped; its thread is stopping")) << lines[0];
		if (c.most > 0)
		{
			// The sort case sets n to 2 right after the sort, so n below 2 means that the stop
			// came inside the sort and not after it.
			EXPECT_LT(body.script->getGlobal(L"n").getInteger(), c.most);
		}
		// Seen within milliseconds of processor time.
		EXPECT_TRUE(withinBound(body.seconds, 1.0));
	}
}

// Native calls made inside a coroutine run on that coroutine's own Lua stack, not the main one.
// Arguments, results, object creation and calls back into the script all have to work from there.
TEST_F(LimitsTest, NativeMethodsWorkInCoroutines)
{
	Ref<IScriptContext> script = context(
		L"function event(door)\n"
		L"  local co = coroutine.create(function() door:knock(2) coroutine.yield(door:getKnocks()) door:knock(3) return door:getKnocks() end)\n"
		L"  local _, first = coroutine.resume(co)\n"
		L"  local _, second = coroutine.resume(co)\n"
		L"  made = coroutine.wrap(function() return Door:new('made') end)()\n"
		L"  return first * 100 + second\n"
		L"end\n"
		L"function echo(actor, value) return value * 2 end\n"
		L"function ask(actor) return coroutine.wrap(function() return actor:echo(21) end)() end\n");
	Ref<Door> door = new Door();
	const Any argv[] = { Any(door.ptr()) };
	LogCapture errors;
	// The first resume yields after 2 knocks and the second returns after 3 more, making 5 in
	// total: 2 * 100 + 5 = 205.
	EXPECT_EQ(205, script->executeFunction(L"event", 1, argv).getInteger());
	EXPECT_EQ(5, door->getKnocks());
	// The object was created in a coroutine that has since finished; it must still be a usable
	// Door when reached through the global.
	Ref<Door> made = checkedCast<Door>(script->getGlobal(L"made").getObjectPointer());
	ASSERT_TRUE(made);
	EXPECT_EQ(L"made", made->getName());

	// A native method called from a coroutine that calls back into the same context.
	Ref<Actor> actor = new Actor();
	actor->setContext(script);
	const Any actorArgv[] = { Any(actor.ptr()) };
	// The call passes from native code to "ask", into a coroutine, through the native actor and
	// back to the script's "echo", which doubles 21.
	EXPECT_EQ(42, script->executeFunction(L"ask", 1, actorArgv).getInteger());
	actor->dropContext();
	EXPECT_TRUE(errors.lines().empty());
}

// The quiet script runs right after the chatty one has used up its allowance, so its 10 lines come
// through only if each context is counted separately.
TEST_F(LimitsTest, LogLinesAreCappedPerContextAndSecond)
{
	Ref<IScriptContext> chatty = context(L"function event(door) for i = 1, 1000 do door:say('line ' .. i) end end");
	Ref<IScriptContext> quiet = context(L"function event(door) for i = 1, 10 do door:say('quiet ' .. i) end end");
	Ref<Door> door = new Door();
	const Any argv[] = { Any(door.ptr()) };
	LogCapture info(log::info);
	LogCapture warnings(log::warning);
	// Has to start before the first line is written and be asked right after the chatty run. A run
	// that crosses into another second may log more than LinesPerSecond lines, and the upper bound
	// must allow for that.
	const CappedSpan span;
	chatty->executeFunction(L"event", 1, argv);
	const uint64_t mostChattyLines = span.mostLetThrough(ScriptLog::LinesPerSecond);
	quiet->executeFunction(L"event", 1, argv);

	const std::vector<std::wstring> lines = info.lines();
	uint32_t chattyLines = 0;
	uint32_t quietLines = 0;
	for (const std::wstring& line : lines)
		(line.find(L"quiet ") == 0 ? quietLines : chattyLines) += 1;
	EXPECT_EQ(10u, quietLines);
	EXPECT_GE(chattyLines, ScriptLog::LinesPerSecond);
	EXPECT_LE(chattyLines, mostChattyLines);
	EXPECT_EQ(L"line 1", lines[0]);

	// The rest is counted and reported once the context goes.
	chatty = nullptr;
	// The lines dropped may be reported in several warnings, so the counts are added up instead of
	// expecting one line.
	const std::vector<std::wstring> warningLines = warnings.lines();
	ASSERT_FALSE(warningLines.empty());
	uint32_t dropped = 0;
	for (const std::wstring& line : warningLines)
	{
		const std::wstring prefix = L"Script log lines dropped; ";
		ASSERT_EQ(0u, line.find(prefix)) << line;
		const uint32_t count = uint32_t(std::stoul(line.substr(prefix.size())));
		// The number ends at the first character that is not a digit, so the whole line is rebuilt
		// from it to check the text that follows as well.
		EXPECT_EQ(prefix + std::to_wstring(count) + L" over the script's output limits", line);
		dropped += count;
	}
	// Every one of the 1000 lines was either written or counted as dropped; none is lost or
	// counted twice.
	EXPECT_EQ(1000u, chattyLines + dropped);
}

// A charge computed from a range could overflow or turn negative and hand budget back. From -9e18
// to 9e18 is 1.8e19 entries, while a signed 64-bit count ends near 9.2e18. The infinities and 0/0,
// which is not a number, cannot be converted to an integer count at all.
TEST_F(LimitsTest, ChargesNeverRefundTheBudget)
{
	// Ranges and positions far beyond 64 bits of count: the charge stops at its ends, so the loop
	// after them still ends at the budget rather than at the time limit.
	const wchar_t* const charges[] = {
		L"pcall(table.concat, {}, '', -9e18, 9e18)",
		L"pcall(table.concat, {}, '', -1e300, 1e300)",
		L"pcall(table.concat, {}, '', 9e18, -9e18)",
		L"pcall(table.concat, {}, '', 0/0, 1)",
		L"pcall(table.concat, {}, '', -1/0, 1/0)",
		L"pcall(table.insert, { 1 }, -9e18, 1)",
		L"pcall(table.insert, { 1 }, 1e300, 1)",
		L"pcall(table.remove, { 1 }, -1/0)",
	};
	for (const wchar_t* charge : charges)
	{
		// Narrows the text one character at a time, which is enough because the charges are plain
		// ASCII.
		SCOPED_TRACE(std::string(charge, charge + wcslen(charge)));
		// Each charge is made 20 times under pcall, so its own argument errors do not end the
		// script before the endless loop measures what is left of the budget.
		Ref<IScriptContext> script = context(std::wstring(L"function event() n = 0 for i = 1, 20 do ") + charge + L" end while true do n = n + 1 end end");
		LogCapture errors;
		EXPECT_TRUE(script->executeFunction(L"event", 0, nullptr).isVoid());
		const std::vector<std::wstring> lines = errors.lines();
		ASSERT_EQ(1u, lines.size());
		EXPECT_NE(std::wstring::npos, lines[0].find(InstructionsSpent)) << lines[0];
		// A pass takes more than one instruction, so n can reach the limit only if the charges had
		// given budget back.
		EXPECT_LT(script->getGlobal(L"n").getInteger(), ScriptContextLua::InstructionLimit);
	}
}

// The stops are counted over the life of the context whichever limit caused them, and the last
// permitted one switches it off for good.
TEST_F(LimitsTest, AScriptStoppedByItsLimitsAgainAndAgainIsSwitchedOff)
{
	const struct
	{
		const char* label;
		const wchar_t* source;
	} cases[] = {
		{ "instructions", L"function event() while true do end end" },
		{ "memory", L"function event() t = {} while true do t[#t + 1] = string.rep('x', 1000000 + #t) end end" },
		{ "stack", L"local function r() string.gsub('a', 'a', r) end function event() r() end" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.label);
		Ref<IScriptContext> script = context(std::wstring(c.source) + L"\nfunction fine() return 1 end");
		LogCapture errors;
		for (uint32_t i = 0; i < ScriptContextLua::LimitStopsBeforeSwitchOff; ++i)
		{
			EXPECT_TRUE(script->executeFunction(L"event", 0, nullptr).isVoid());
			if (i + 1 < ScriptContextLua::LimitStopsBeforeSwitchOff)
			{
				// A successful call between two stops shows that the context is still usable. It
				// also shows that success does not reset the count, since the switch-off still
				// comes on the third stop.
				EXPECT_EQ(1, script->executeFunction(L"fine", 0, nullptr).getInteger());
			}
		}
		std::vector<std::wstring> lines = errors.lines();
		// One line for each stop and one more for the switch-off: 3 + 1 = 4.
		ASSERT_EQ(ScriptContextLua::LimitStopsBeforeSwitchOff + 1, lines.size());
		EXPECT_EQ(L"Script switched off; stopped by its limits 3 times", unnamed(lines.back()));

		// From now on nothing runs, quietly.
		EXPECT_TRUE(script->executeFunction(L"fine", 0, nullptr).isVoid());
		EXPECT_TRUE(script->executeFunction(L"event", 0, nullptr).isVoid());
		EXPECT_FALSE(script->haveFunction(L"fine"));
		EXPECT_FALSE(script->executeScript(L"x = 1", false, nullptr));
		// The earlier copy of the lines is compared with the current count, so none of the refused
		// calls above may have logged anything.
		EXPECT_EQ(lines.size(), errors.lines().size());
	}

	// Errors of the script's own are no limit: it goes on however often they come.
	Ref<IScriptContext> failing = context(L"function event() error('wrong') end function fine() return 1 end");
	LogCapture errors;
	for (int i = 0; i < 10; ++i)
		failing->executeFunction(L"event", 0, nullptr);
	EXPECT_EQ(1, failing->executeFunction(L"fine", 0, nullptr).getInteger());
	// Ten failures are well above the three stops that switch a context off; each is logged and
	// none counts toward it.
	EXPECT_EQ(10u, errors.lines().size());
}

}
