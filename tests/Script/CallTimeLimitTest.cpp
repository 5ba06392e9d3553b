#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>
#include "Common/BuildKind.h"
#include "Common/LogCapture.h"
#include "Core/Log/Log.h"
#include "Script/Lua/ScriptContextLua.h"
#include "ScriptTestClasses.h"

using namespace korvane;
using namespace korvane::script;
using namespace korvane::script::test;
using korvane::test::LogCapture;
using korvane::test::withinBound;

namespace
{

const wchar_t* const TimeLimitReached = L"script stopped after 2 seconds";
const wchar_t* const BudgetUsedUp = L"script stopped after 10000000 instructions";

/*! The most processor time a call stopped by the time limit of 2 seconds may take: the stop is seen
 * within milliseconds; each case ran from 4 seconds to minutes, or for ever, before the limits were
 * kept by the clock.
 */
constexpr double StoppedCallCeiling = 3.0;

//! Work done inside one call of a builtin, charged far below what it costs.
struct Case
{
	const char* label;
	//! Runs at the top level, in a call of its own.
	const wchar_t* setup;
	//! Runs inside the event.
	const wchar_t* work;
	const wchar_t* message = TimeLimitReached;
	//! The most processor time the call may take.
	double ceiling = StoppedCallCeiling;
};

const Case s_patterns[] = {
	{ "a literal pattern of 200,000 bytes ending in %d over 400,000 'a'", L"s = string.rep('a', 400000) p = string.rep('a', 200000) .. '%d'", L"string.find(s, p)" },
	{ "a set of 80,000 bytes over 80,000 'a'", L"s = string.rep('a', 80000) p = '[' .. string.rep('b', 80000) .. ']'", L"string.find(s, p)" },
	{ "a literal megabyte through match", L"s = string.rep('a', 2^21) p = string.rep('a', 2^20) .. '%d'", L"string.match(s, p)" },
	{ "a literal megabyte through gsub with a function", L"s = string.rep('a', 2^21) p = string.rep('a', 2^20) .. '%d'", L"string.gsub(s, p, function() end)" },
	{ "a literal megabyte through gsub with a string", L"s = string.rep('a', 2^21) p = string.rep('a', 2^20) .. '%d'", L"string.gsub(s, p, '%0')" },
	{ "a literal megabyte through gmatch", L"s = string.rep('a', 2^21) p = string.rep('a', 2^20) .. '%d'", L"for w in string.gmatch(s, p) do end" },
	{ "a literal megabyte through __tostring", L"s = string.rep('a', 2^21) p = string.rep('a', 2^20) .. '%d'",
		L"tostring(setmetatable({}, { __tostring = function() return string.match(s, p) or '' end }))" },
	{ "a set of a megabyte through find", L"s = string.rep('a', 2^20) p = '[' .. string.rep('b', 2^20) .. ']'", L"string.find(s, p)" },
	{ "a set of a megabyte through gsub with a function", L"s = string.rep('a', 2^20) p = '[' .. string.rep('b', 2^20) .. ']'", L"string.gsub(s, p, function() end)" },
	{ "a set of a megabyte repeated", L"s = string.rep('a', 2^20) p = '[' .. string.rep('b', 2^20) .. 'a]*c'", L"string.find(s, p)" },
	{ "a frontier of a megabyte", L"s = string.rep('a', 2^20) p = '%f[' .. string.rep('b', 2^20) .. ']'", L"string.find(s, p)" },
	{ "a set of ranges of a megabyte", L"s = string.rep('a', 2^20) p = '[' .. string.rep('b-c', 350000) .. ']'", L"string.match(s, p)" },
};

const Case s_sorts[] = {
	{ "400,000 references to one string of 64 KB", L"local text = string.rep('x', 2^16) t = {} for i = 1, 400000 do t[i] = text end", L"table.sort(t)" },
	{ "100,000 references to one string of 256 KB", L"local text = string.rep('x', 2^18) t = {} for i = 1, 100000 do t[i] = text end", L"table.sort(t)" },
	{ "100,000 references to one string of a megabyte", L"local text = string.rep('x', 2^20) t = {} for i = 1, 100000 do t[i] = text end", L"table.sort(t)" },
	{ "strings of a megabyte that differ in their last byte",
		L"local texts = {} for i = 1, 32 do texts[i] = string.rep('x', 2^20) .. string.char(64 + i) end t = {} for i = 1, 100000 do t[i] = texts[i % 32 + 1] end",
		L"table.sort(t)" },
};

/*! One instruction of the VM that compares two long strings runs without a look; the hook comes
 * often enough that the loop stops within a few of them: looked at every thousand instructions, the
 * call ran a fifth of a second past its limit.
 */
const Case s_comparisons[] = {
	{ "strings of 12 MB compared by the VM", L"a = string.rep('a', 12e6) .. 'b' b = string.rep('a', 12e6) .. 'c'",
		L"while true do local x = a < b end", TimeLimitReached, 2.1 },
};

const Case s_loads[] = {
	{ "load of 240,000 `or`s", L"source = 'return x' .. (' or x'):rep(240000)", L"load(source)" },
	{ "loadstring of 240,000 `and`s", L"source = 'return x' .. (' and x'):rep(240000)", L"loadstring(source)" },
	{ "load from a reader giving all of it at once", L"source = 'return x' .. (' or x'):rep(240000)",
		L"load(function() local piece = source source = nil return piece end)" },
	// Each instruction allocates, and with these settings each allocation ran collections that no
	// charge paid for; the budget ends it now, as any loop. The heap they walk is made in a call of its
	// own, so that the page faults of making it, slow on a loaded machine, leave the time limit far off.
	{ "the collector's pause and step multiplier at their ends", L"local t = {} for i = 1, 3e6 do t[i] = i end heap = t",
		L"collectgarbage('setpause', 0) collectgarbage('setstepmul', 0)\n"
		L"while true do local s = { {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {} } end",
		BudgetUsedUp },
};

//! The error lines of each thread apart: the cases run on two threads at once.
class LinesByThread : public ILogSink
{
public:
	LinesByThread() : m_previous(log::error.setTarget(this)) {}

	~LinesByThread() { log::error.setTarget(m_previous); }

	LinesByThread(const LinesByThread&) = delete;
	LinesByThread& operator=(const LinesByThread&) = delete;

	void log(const std::wstring& line) override
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_lines[std::this_thread::get_id()].push_back(line);
	}

	//! The lines this thread wrote, taken away.
	std::vector<std::wstring> take()
	{
		std::lock_guard<std::mutex> lock(m_lock);
		return std::exchange(m_lines[std::this_thread::get_id()], {});
	}

private:
	ILogSink* m_previous;
	std::mutex m_lock;
	std::map<std::thread::id, std::vector<std::wstring>> m_lines;
};

struct Outcome
{
	bool stopped = false;
	int32_t n = 0;
	double seconds = 0.0;
	std::vector<std::wstring> lines;
};

class CallTimeLimitTest : public ScriptTestBase
{
};

//! Cases of one table that run together, two at a time, each on a thread of its own.
struct CasePair
{
	std::string name;
	std::span<const Case> cases;
};

void PrintTo(const CasePair& pair, std::ostream* out)
{
	*out << pair.name;
}

/*! Each case takes the whole time limit, 2 s of a thread's processor time: a test of two of them
 * ends in seconds whatever the other tests do, where one of a whole table took minutes on a loaded
 * machine.
 */
std::vector<CasePair> pairs()
{
	std::vector<CasePair> out;
	const auto add = [&](const char* table, std::span<const Case> cases) {
		for (size_t first = 0; first < cases.size(); first += 2)
			out.push_back({ table + std::to_string(first / 2), cases.subspan(first, std::min<size_t>(2, cases.size() - first)) });
	};
	add("Patterns", s_patterns);
	add("Sorts", s_sorts);
	add("ComparisonsInTheVm", s_comparisons);
	add("LoadsAndTheCollector", s_loads);
	return out;
}

class StoppedInTimeTest : public ScriptTestBase, public ::testing::WithParamInterface<CasePair>
{
};

// Runs each case's event, on two threads at once, each with limits of its own; then checks what each did.
TEST_P(StoppedInTimeTest, EachCallStopsAtItsLimitWithOneLine)
{
	const std::span<const Case> cases = GetParam().cases;
	std::vector<Outcome> outcomes(cases.size());
	LinesByThread errors;
	const auto run = [&](size_t i) {
		Ref<IScriptContext> script = manager->createContext();
		if (!script || !script->executeScript(std::wstring(cases[i].setup) + L"\nfunction event() n = 1 " + cases[i].work + L" n = 2 end", false, nullptr))
			return;
		errors.take();
		const double start = threadSeconds();
		outcomes[i].stopped = script->executeFunction(L"event", 0, nullptr).isVoid();
		outcomes[i].seconds = threadSeconds() - start;
		outcomes[i].n = script->getGlobal(L"n").getInteger();
		outcomes[i].lines = errors.take();
	};
	std::thread second;
	if (cases.size() > 1)
		second = std::thread(run, 1);
	run(0);
	if (second.joinable())
		second.join();

	for (size_t i = 0; i < cases.size(); ++i)
	{
		SCOPED_TRACE(cases[i].label);
		const Outcome& outcome = outcomes[i];
		EXPECT_TRUE(outcome.stopped);
		// Stopped inside the work.
		EXPECT_EQ(1, outcome.n);
		EXPECT_TRUE(withinBound(outcome.seconds, cases[i].ceiling));
		ASSERT_EQ(1u, outcome.lines.size());
		EXPECT_TRUE(namesTheStop(outcome.lines[0], cases[i].message)) << outcome.lines[0];
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, StoppedInTimeTest, ::testing::ValuesIn(pairs()),
	[](const ::testing::TestParamInfo<CasePair>& info) { return info.param.name; });

TEST_F(CallTimeLimitTest, AScriptWhoseParsingRunsLongFailsAtTheTimeLimit)
{
	for (const wchar_t* chain : { L" or x", L" and x" })
	{
		std::wstring source = L"return x";
		for (int i = 0; i < 240000; ++i)
			source += chain;
		Ref<IScriptContext> script = manager->createContext();
		LogCapture errors;
		const double start = threadSeconds();
		EXPECT_FALSE(script->executeScript(source, false, nullptr));
		EXPECT_TRUE(withinBound(threadSeconds() - start, StoppedCallCeiling));
		ASSERT_EQ(1u, errors.lines().size());
		EXPECT_EQ(L"Run script failed; " + std::wstring(TimeLimitReached), unnamed(errors.lines()[0]));
		// The context lives on.
		EXPECT_TRUE(script->executeScript(L"function event() return 'next' end", false, nullptr));
		EXPECT_EQ(L"next", script->executeFunction(L"event", 0, nullptr).getWideString());
	}
}

TEST_F(CallTimeLimitTest, TheCollectorsSettingsStayWithinBounds)
{
	// Each setting answers the one before, which shows what was kept.
	Ref<IScriptContext> script = context(
		L"local function kept(option, value) collectgarbage(option, value) return collectgarbage(option, 200) end\n"
		L"result = table.concat({ kept('setpause', 0), kept('setpause', -1), kept('setpause', 0/0), kept('setpause', 1e12), kept('setpause', 300),\n"
		L"  kept('setstepmul', 0), kept('setstepmul', 1e12), kept('setstepmul', 400) }, ' ')\n");
	EXPECT_EQ(L"150 150 150 1000 300 100 1000 400", script->getGlobal(L"result").getWideString());
}

const wchar_t* const TooManyLabels = L"chunk has more than 512 labels";

//! `count` labels in a row, each of another name.
std::wstring labels(int32_t count)
{
	std::wstring source;
	for (int32_t i = 0; i < count; ++i)
		source += L"::a" + std::to_wstring(i) + L":: x = 1 ";
	return source;
}

std::wstring repeated(const std::wstring& text, int32_t count)
{
	std::wstring result;
	for (int32_t i = 0; i < count; ++i)
		result += text;
	return result;
}

//! More "::" than the labels allowed would make, in one run.
const std::wstring s_marks = repeated(L"::", 1025);

struct LabelCase
{
	const char* label;
	std::wstring source;
	bool loads;
	//! The lexer skips a byte order mark only when its first piece holds it whole.
	int32_t smallestPiece = 1;
};

/*! The "::" that count are the lexer's tokens: of the 512 labels a chunk may have, or one more,
 * behind strings and comments that hold more "::" than that.
 */
std::vector<LabelCase> labelCases()
{
	return {
		{ "as many labels as a chunk may have", labels(512), true },
		{ "one label more", labels(513), false },
		{ "a comment banner of 26 lines of 80 colons", repeated(L"--" + std::wstring(80, L':') + L"\n", 26) + labels(512), true },
		{ "a string of 1,025 'a::'", L"s = '" + repeated(L"a::", 1025) + L"' " + labels(512), true },
		{ "a long comment with 1,025 '::'", L"--[[" + s_marks + L"]] " + labels(512), true },
		{ "a quoted string with escaped quotes", L"s = \"" + repeated(L"\\\"::'", 600) + L"\" " + labels(512), true },
		{ "a long comment closed only at its own level", L"--[==[ ]] ]=] ]===] " + s_marks + L" ]==] " + labels(512), true },
		{ "a long string", L"s = [[" + s_marks + L"]] " + labels(512), true },
		{ "a long string of level 1 holding ']]'", L"s = [=[ ]] " + s_marks + L"]=] " + labels(512), true },
		{ "a short comment that begins like a long one", L"--[=" + s_marks + L"\n--[" + s_marks + L"\n" + labels(512), true },
		{ "a short comment ended by a carriage return", L"--" + s_marks + L"\r" + labels(512), true },
		{ "a first line after '#'", L"#" + s_marks + L"\n" + labels(512), true },
		{ "a string over lines after '\\z'", L"s = 'a\\z\n  " + s_marks + L"' " + labels(512), true },
		{ "a string over lines after '\\'", L"s = 'a\\\n" + s_marks + L"' " + labels(512), true },
		{ "a first line after '#' behind a byte order mark", L"\xFEFF#" + s_marks + L"\n" + labels(512), true, 3 },
		{ "labels after a string", L"s = '::' " + labels(513), false },
		{ "labels after an escaped backslash that ends a string", L"s = '\\\\' " + labels(513), false },
		{ "labels after a long comment", L"--[[ :: ]] " + labels(513), false },
		{ "labels after a long comment of level 2", L"--[==[ ]] ]=] ]==] " + labels(513), false },
		{ "labels after a short comment", L"-- ::\n" + labels(513), false },
		{ "labels after a long string of level 1", L"s = [=[ :: ]] ]=] " + labels(513), false },
		{ "labels after brackets and a subtraction", L"t = { 1 } x = t[ 1 ] - -t[1] " + labels(513), false },
		{ "labels on a second line after '#'", L"#\n" + labels(513), false },
		{ "labels on a second line behind a byte order mark", L"\xFEFF#\n" + labels(513), false, 3 },
	};
}

/*! The parser resolves a block's labels at its end, after the last piece of text was read: 65,000
 * labels took seconds there, past the time limit. A chunk may have a few hundred.
 */
TEST_F(CallTimeLimitTest, AChunkOfTooManyLabelsIsRefusedBeforeTheirBlockEnds)
{
	Ref<IScriptContext> script = context(L"function event(source) local f, message = load(source) return message or 'loaded' end");
	LogCapture errors;
	const double start = threadSeconds();
	EXPECT_FALSE(script->executeScript(L"do " + labels(65000) + L"end", false, nullptr));
	const Any argv[] = { Any(L"do " + labels(65000) + L"end") };
	EXPECT_EQ(TooManyLabels, script->executeFunction(L"event", 1, argv).getWideString());
	EXPECT_TRUE(withinBound(threadSeconds() - start, StoppedCallCeiling));
	ASSERT_EQ(1u, errors.lines().size());
	EXPECT_EQ(L"LUA syntax error; " + std::wstring(TooManyLabels), errors.lines()[0]);

	// As many as it may have load, whatever its strings and comments hold (more below).
	const Any fits[] = { Any(L"--::\n" + labels(512) + L"goto a0") };
	EXPECT_EQ(L"loaded", script->executeFunction(L"event", 1, fits).getWideString());
	const Any over[] = { Any(L"s = '::' " + labels(513)) };
	EXPECT_EQ(TooManyLabels, script->executeFunction(L"event", 1, over).getWideString());
}

// Each case is loaded by executeScript, by load from the text, and by load from a reader that hands
// the text over a byte or a few at a time, so that strings, comments and tokens straddle the pieces.
TEST_F(CallTimeLimitTest, OnlyTheLexersLabelTokensCount)
{
	Ref<IScriptContext> script = context(
		L"function whole(source) local f, message = load(source) return message or 'loaded' end\n"
		L"function pieces(source, size) local at = 1\n"
		L"  local f, message = load(function() local piece = source:sub(at, at + size - 1) at = at + size return piece end)\n"
		L"  return message or 'loaded' end\n");
	for (const LabelCase& c : labelCases())
	{
		SCOPED_TRACE(c.label);
		const std::wstring expected = c.loads ? L"loaded" : TooManyLabels;
		{
			Ref<IScriptContext> loader = manager->createContext();
			LogCapture errors;
			EXPECT_EQ(c.loads, loader->executeScript(c.source, true, nullptr));
			if (c.loads)
				EXPECT_TRUE(errors.lines().empty());
			else
			{
				ASSERT_EQ(1u, errors.lines().size());
				EXPECT_EQ(L"LUA syntax error; " + expected, errors.lines()[0]);
			}
		}
		const Any text[] = { Any(c.source) };
		EXPECT_EQ(expected, script->executeFunction(L"whole", 1, text).getWideString());
		for (const int32_t size : { 1, 3, 7 })
		{
			if (size < c.smallestPiece)
				continue;
			SCOPED_TRACE(size);
			const Any argv[] = { Any(c.source), Any(float(size)) };
			EXPECT_EQ(expected, script->executeFunction(L"pieces", 2, argv).getWideString());
		}
	}
}

// The labels of a chunk that loads work as before.
TEST_F(CallTimeLimitTest, AChunkBehindABannerRunsWithItsLabels)
{
	const std::wstring banner = repeated(L"--" + std::wstring(80, L':') + L"\n", 26);
	Ref<IScriptContext> script = context(banner + L"s = '" + repeated(L"a::", 1025) + L"'\n"
		L"function event() local n = 0 ::again:: n = n + 1 if n < 3 then goto again end return n end\n");
	EXPECT_EQ(3, script->executeFunction(L"event", 0, nullptr).getInteger());
	EXPECT_EQ(size_t(3 * 1025), script->getGlobal(L"s").getWideString().size());
}

}
