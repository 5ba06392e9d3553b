#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Common/BuildKind.h"
#include "Common/LogCapture.h"
#include "Core/Log/Log.h"
#include "Core/Timer/FrameBudget.h"
#include "Script/Lua/ScriptContextLua.h"
#include "ScriptTestClasses.h"

using namespace korvane;
using namespace korvane::script;
using namespace korvane::script::test;
using korvane::test::LogCapture;
using korvane::test::withinBound;

namespace
{

//! The line of an "event" call that the end of the frame's script time stopped, before the script's name.
const wchar_t* const FrameSpent = L"Script call \"event\" stopped; the frame's 0.05 s of script time were spent (script \"";

//! A frame's script time, short so that the tests spend little: far below a call's own limit.
constexpr double FrameSeconds = 0.05;

/*! The most processor time a frame whose script time a script spent may take: the stop is seen
 * within milliseconds; a call's own limit alone would take 2 seconds.
 */
constexpr double FrameCeiling = 1.0;

class FrameBudgetTest : public ScriptTestBase
{
};

//! The script that spends the frames in CallsStartedOnceTheFramesTimeIsSpentAreNotRun, named by its first line.
bool namesTheSpender(const std::wstring& line)
{
	return line.find(L"(script \"local a, b = string.rep(") != std::wstring::npos;
}

// Every context's calls in a frame share its time: once one spent it, the others do not start, and
// are not counted against their scripts, which did not run; the next frame runs them again.
TEST_F(FrameBudgetTest, CallsStartedOnceTheFramesTimeIsSpentAreNotRun)
{
	// Each comparison of two strings of a megabyte is one instruction: the time runs out long before the instructions.
	Ref<IScriptContext> spender = context(
		L"local a, b = string.rep('a', 2^20) .. 'b', string.rep('a', 2^20) .. 'c'\n"
		L"stops = 0 function event() stops = stops + 1 while true do local x = a < b end end");
	Ref<IScriptContext> first = context(L"runs = 0 function event() runs = runs + 1 return 'ran' end");
	Ref<IScriptContext> second = context(L"runs = 0 function event() runs = runs + 1 return 'ran' end");
	LogCapture errors;
	LogCapture warnings(log::warning);
	// As many frames as the stops that switch a script off: the second is refused in each.
	for (uint32_t frame = 0; frame < ScriptContextLua::LimitStopsBeforeSwitchOff; ++frame)
	{
		SCOPED_TRACE(frame);
		const double start = threadSeconds();
		{
			const FrameBudget::Frame budget(FrameSeconds);
			EXPECT_EQ(L"ran", first->executeFunction(L"event", 0, nullptr).getWideString());
			EXPECT_TRUE(spender->executeFunction(L"event", 0, nullptr).isVoid());
			EXPECT_TRUE(second->executeFunction(L"event", 0, nullptr).isVoid());
			EXPECT_TRUE(second->getGlobal(L"runs").isVoid());
			// Its callers keep what it answers: it reads the globals without running any script.
			EXPECT_TRUE(second->haveFunction(L"event"));
			EXPECT_FALSE(second->haveFunction(L"missing"));
		}
		EXPECT_TRUE(withinBound(threadSeconds() - start, FrameCeiling));
		// Outside a frame, calls keep their own limits.
		EXPECT_EQ(0, second->getGlobal(L"runs").getInteger());
		EXPECT_EQ(int32_t(frame + 1), first->getGlobal(L"runs").getInteger());
	}
	// The spender is switched off; the second, refused as often, is not, and runs in the next frame.
	EXPECT_TRUE(spender->getGlobal(L"stops").isVoid());
	{
		const FrameBudget::Frame budget(FrameSeconds);
		EXPECT_TRUE(spender->executeFunction(L"event", 0, nullptr).isVoid());
		EXPECT_EQ(L"ran", second->executeFunction(L"event", 0, nullptr).getWideString());
	}

	const std::vector<std::wstring> lines = errors.lines();
	ASSERT_EQ(ScriptContextLua::LimitStopsBeforeSwitchOff + 1, lines.size());
	for (uint32_t i = 0; i < ScriptContextLua::LimitStopsBeforeSwitchOff; ++i)
	{
		EXPECT_EQ(0u, lines[i].find(FrameSpent)) << lines[i];
		EXPECT_TRUE(namesTheSpender(lines[i])) << lines[i];
	}
	EXPECT_EQ(L"Script switched off; stopped by its limits 3 times", unnamed(lines.back()));
	EXPECT_TRUE(namesTheSpender(lines.back())) << lines.back();
	// For each frame that refused calls, one line naming the scripts refused, and one charging the
	// spender with the frame's stop; the last frame refused none.
	std::vector<std::wstring> refused;
	std::vector<std::wstring> charged;
	for (const std::wstring& line : warnings.lines())
		(line.find(L"Script charged") == 0 ? charged : refused).push_back(line);
	ASSERT_EQ(size_t(ScriptContextLua::LimitStopsBeforeSwitchOff), refused.size());
	for (const std::wstring& line : refused)
	{
		EXPECT_EQ(0u, line.find(L"Script calls not run; the frame's 0.05 s of script time were spent (2 calls); not run: \"runs = 0")) << line;
		EXPECT_FALSE(namesTheSpender(line)) << line;
	}
	ASSERT_EQ(size_t(ScriptContextLua::LimitStopsBeforeSwitchOff), charged.size());
	for (const std::wstring& line : charged)
		EXPECT_TRUE(namesTheSpender(line)) << line;
}

// An entity looks its events up once and keeps the answer: in a spent frame the look-up reads the
// globals as they are and runs none of the script's metamethods. Where only the __index could tell,
// the answer is yes (next test).
TEST_F(FrameBudgetTest, ALookUpInASpentFrameRunsNoScript)
{
	Ref<IScriptContext> script = context(L"looks = 0 function event() end setmetatable(_G, { __index = function(t, k) looks = looks + 1 end })");
	LogCapture warnings(log::warning);
	{
		const FrameBudget::Frame budget(0.0);
		// A call the frame refused before it does not make the look-up's answer a refusal.
		script->executeFunction(L"event", 0, nullptr);
		EXPECT_TRUE(script->wasRefused());
		EXPECT_TRUE(script->haveFunction(L"event"));
		EXPECT_FALSE(script->wasRefused());
		EXPECT_TRUE(script->haveFunction(L"missing"));
	}
	ASSERT_EQ(1u, warnings.lines().size());
	EXPECT_EQ(0u, warnings.lines()[0].find(L"Script calls not run")) << warnings.lines()[0];
	EXPECT_EQ(0, script->getGlobal(L"looks").getInteger());
	// Outside a frame the metamethod answers.
	EXPECT_FALSE(script->haveFunction(L"missing"));
	EXPECT_EQ(1, script->getGlobal(L"looks").getInteger());
}

// The answer kept must lose no event: a look-up that cannot run the script's __index answers yes
// where only that could tell, and the call made on the answer looks the name up itself. Through
// __index tables it answers as a read does.
TEST_F(FrameBudgetTest, AnEventReachedThroughTheGlobalsIndexIsNotLostInASpentFrame)
{
	Ref<IScriptContext> script = context(
		L"looks = 0 local events = { event = function() return 'ran' end }\n"
		L"setmetatable(_G, { __index = function(t, k) looks = looks + 1 return events[k] end })");
	Ref<IScriptContext> chained = context(
		L"local older = { inherited = function() return 'inherited' end }\n"
		L"setmetatable(_G, { __index = setmetatable({ event = function() return 'ran' end }, { __index = older }) })");
	LogCapture errors;
	{
		const FrameBudget::Frame budget(0.0);
		EXPECT_TRUE(script->haveFunction(L"event"));
		EXPECT_TRUE(chained->haveFunction(L"event"));
		EXPECT_TRUE(chained->haveFunction(L"inherited"));
		EXPECT_FALSE(chained->haveFunction(L"missing"));
	}
	EXPECT_EQ(0, script->getGlobal(L"looks").getInteger());
	EXPECT_EQ(L"ran", script->executeFunction(L"event", 0, nullptr).getWideString());
	EXPECT_TRUE(script->executeFunction(L"missing", 0, nullptr).isVoid());
	EXPECT_EQ(2, script->getGlobal(L"looks").getInteger());
	EXPECT_EQ(L"inherited", chained->executeFunction(L"inherited", 0, nullptr).getWideString());
	EXPECT_TRUE(errors.lines().empty());

	// Nor is a look-up that the end of the frame's time cuts short an answer. Each comparison of two
	// strings of a megabyte is one instruction: the time runs out long before the instructions.
	Ref<IScriptContext> slow = context(
		L"local a, b = string.rep('a', 2^20) .. 'b', string.rep('a', 2^20) .. 'c'\n"
		L"looks = 0 local events = { event = function() return 'ran' end }\n"
		L"setmetatable(_G, { __index = function(t, k) looks = looks + 1 if looks == 1 then while true do local x = a < b end end return events[k] end })");
	{
		const FrameBudget::Frame budget(FrameSeconds);
		EXPECT_TRUE(slow->haveFunction(L"event"));
	}
	ASSERT_EQ(1u, errors.lines().size());
	EXPECT_EQ(0u, errors.lines()[0].find(FrameSpent)) << errors.lines()[0];
	EXPECT_EQ(L"ran", slow->executeFunction(L"event", 0, nullptr).getWideString());
}

}
