#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/Log/Log.h"
#include "Core/Timer/FrameBudget.h"
#include "Script/Lua/ScriptContextLua.h"
#include "ScriptTestClasses.h"

using namespace korvane;
using namespace korvane::script;
using namespace korvane::script::test;
using korvane::test::LogCapture;

namespace
{

/*! Spends the thread's processor time: a script's work of a known cost, whatever the build. Scripts
 * call it for a millisecond at a time, as the limits are looked at between calls.
 */
void burn(Door*, float seconds)
{
	const double end = threadSeconds() + double(seconds);
	while (threadSeconds() < end)
	{
	}
}

//! Whether a line is about the script of that name.
bool names(const std::wstring& line, const std::wstring& name)
{
	return line.find(L"(script \"" + name + L"\"") != std::wstring::npos;
}

class FrameShareTest : public ScriptTestBase
{
protected:
	//! A context of the burning manager, named as a stored script would be, its global "door" set.
	Ref<IScriptContext> burner(const std::wstring& name, const std::wstring& source)
	{
		Ref<IScriptContext> script = makeContext(m_burning, source);
		script->nameScript(name, Guid());
		script->setGlobal(L"door", Any(m_door.ptr()));
		return script;
	}

	Ref<ScriptManagerLua> m_burning = makeDoorManagerWith(L"burn", &burn);
	Ref<Door> m_door = new Door();
};

}

// A script that took less than an even share of a spent frame's time is neither stopped nor charged:
// the one that spent the frame is, and is switched off at its third stop; the light one runs on.
TEST_F(FrameShareTest, ALightScriptBesideAHeavyOneIsNeverStoppedNorSwitchedOff)
{
	constexpr double Budget = 0.2;
	// 90 % of the frame, then 15 %: the light one is still running when the frame's time is over, and
	// needs less than the eighth of the budget it may run on for.
	Ref<IScriptContext> heavy = burner(L"heavy", L"function event() for i = 1, 180 do door:burn(0.001) end end");
	Ref<IScriptContext> light = burner(L"light", L"runs, done = 0, 0 function event() runs = runs + 1 for i = 1, 30 do door:burn(0.001) end done = done + 1 end");
	LogCapture errors;
	LogCapture warnings(log::warning);
	constexpr int32_t Frames = 8;
	for (int32_t frame = 0; frame < Frames; ++frame)
	{
		const FrameBudget::Frame budget(Budget);
		heavy->executeFunction(L"event", 0, nullptr);
		light->executeFunction(L"event", 0, nullptr);
	}
	// Every call of the light script ran to its end.
	EXPECT_EQ(Frames, light->getGlobal(L"runs").getInteger());
	EXPECT_EQ(Frames, light->getGlobal(L"done").getInteger());

	const std::vector<std::wstring> errorLines = errors.lines();
	ASSERT_FALSE(errorLines.empty());
	EXPECT_EQ(L"Script switched off; stopped by its limits 3 times (script \"heavy\")", errorLines.back());
	for (const std::wstring& line : errorLines)
		EXPECT_FALSE(names(line, L"light")) << line;
	size_t charged = 0;
	for (const std::wstring& line : warnings.lines())
	{
		EXPECT_FALSE(names(line, L"light")) << line;
		charged += line.find(L"Script charged with the frame's stop") == 0 && names(line, L"heavy") ? 1 : 0;
	}
	EXPECT_EQ(size_t(ScriptContextLua::LimitStopsBeforeSwitchOff), charged);
}

// Scripts that together want more than a frame's time, called in the same order every frame as a game
// state calls its entities: those refused in a frame come first in the next, the longest waiting first,
// so none is refused in more than three frames in a row (one where four calls fit in a frame, three
// where a slow build fits only two); each is charged in the frames it spends, and all are switched off
// within a few frames, after which the frames refuse nothing.
TEST_F(FrameShareTest, EveryScriptsCallsRunWithinAFewFramesAndContentThatKeepsTheFramesSpentIsSwitchedOff)
{
	constexpr double Budget = 0.1;
	constexpr size_t Scripts = 8;
	constexpr int32_t Frames = 24;
	// A call takes 30 % of the frame: three fit, and the fourth runs out of time.
	std::vector<Ref<IScriptContext>> scripts;
	for (size_t i = 0; i < Scripts; ++i)
		scripts.push_back(burner(L"s" + std::to_wstring(i), L"runs = 0 function event() runs = runs + 1 for i = 1, 30 do door:burn(0.001) end end"));
	FrameBudget::Turns turns;
	std::vector<int32_t> runs(Scripts, 0);
	std::vector<int32_t> waited(Scripts, 0);
	int32_t lastRefusing = -1;
	LogCapture errors;
	LogCapture warnings(log::warning);
	for (int32_t frame = 0; frame < Frames; ++frame)
	{
		const size_t warnedBefore = warnings.lines().size();
		{
			FrameBudget::Frame budget(Budget, &turns);
			// Up to six steps, as the update loop catches up, until the frame's time is spent.
			for (int32_t step = 0; step < 6 && !budget.budget().spent(); ++step)
			{
				for (const Ref<IScriptContext>& script : scripts)
					script->executeFunction(L"event", 0, nullptr);
			}
		}
		const std::vector<std::wstring> warned = warnings.lines();
		for (size_t line = warnedBefore; line < warned.size(); ++line)
			lastRefusing = warned[line].find(L"Script calls not run") == 0 ? frame : lastRefusing;
		for (size_t i = 0; i < Scripts; ++i)
		{
			// A script switched off answers nothing, and waits for nothing.
			const Any counted = scripts[i]->getGlobal(L"runs");
			if (counted.isVoid())
				continue;
			waited[i] = counted.getInteger() > runs[i] ? 0 : waited[i] + 1;
			runs[i] = counted.getInteger();
			EXPECT_LE(waited[i], 3) << "script " << i << ", frame " << frame;
		}
	}
	for (size_t i = 0; i < Scripts; ++i)
	{
		EXPECT_TRUE(scripts[i]->getGlobal(L"runs").isVoid()) << "script " << i << " was not switched off";
		EXPECT_GE(runs[i], 2) << i;
	}
	// The last frames had nothing left to refuse.
	EXPECT_LT(lastRefusing, Frames - 4);
	size_t switchedOff = 0;
	for (const std::wstring& line : errors.lines())
		switchedOff += line.find(L"Script switched off; stopped by its limits 3 times (script \"s") == 0 ? 1 : 0;
	EXPECT_EQ(Scripts, switchedOff);
}
