#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Common/BuildKind.h"
#include "Common/LogCapture.h"
#include "Core/Log/Log.h"
#include "Core/System/NativeString.h"
#include "Core/Timer/FrameBudget.h"
#include "Script/Lua/ScriptContextLua.h"
#include "Script/ScriptStopScope.h"
#include "ScriptTestClasses.h"

using namespace korvane;
using namespace korvane::script;
using namespace korvane::script::test;
using korvane::test::LogCapture;
using korvane::test::withinBound;

namespace
{

/*! Spends the thread's processor time: a script's work of a known cost, whatever the build. Scripts
 * call it for a millisecond at a time, as the limits are looked at between calls. On a loaded machine
 * it takes longer by the wall clock, the processor time of the work around it stretches as the core's
 * caches and frequency are shared, and the thread's processor clock may even jump (time the core gave
 * to interrupts, or its host to another machine, charged to the thread): a burn may then come out
 * longer than asked.
 */
void burn(Door*, float seconds)
{
	const double end = threadSeconds() + double(seconds);
	while (threadSeconds() < end)
	{
	}
}

//! Lets wall time pass while the thread spends none, as when a loaded machine runs other programs.
void idle(Door*, float seconds)
{
	std::this_thread::sleep_for(std::chrono::duration<float>(seconds));
}

//! The processor seconds the frame open on the thread has taken so far, the calls' own work and all around it.
float frameSeconds(Door*)
{
	const FrameBudget* frame = FrameBudget::current();
	return frame ? float(frame->limit().elapsed()) : 0.0f;
}

/*! Statements that take `seconds` more of the frame's time, by the frame's own count, a millisecond of
 * burning at a time. The processor time of the work around the burns (calls of native methods, looks
 * at the limits) stretches on a loaded core, whose caches and frequency are shared: counted so, a
 * script's part of the frame stays what the test means whatever that work took.
 */
std::wstring spendOfTheFrame(const wchar_t* seconds)
{
	return std::wstring(L"local start = door:frameSeconds() while door:frameSeconds() - start < ") + seconds + L" do door:burn(0.001) end";
}

//! The lines, one a line, for a failure's message.
std::string joined(const std::vector<std::wstring>& lines)
{
	std::wstring text;
	for (const std::wstring& line : lines)
		text += line + L"\n";
	return core::wideToNative(text);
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

	/*! A copy of the stored script `stored`, made as the context factory makes an entity's in a level:
	 * named after it, and counting its stops with its other copies (m_level).
	 */
	Ref<IScriptContext> copy(const std::wstring& name, const Guid& stored, const std::wstring& source)
	{
		Ref<IScriptContext> script = burner(name, source);
		script->nameScript(name, stored);
		EXPECT_TRUE(script->shareStopCount(m_level->countFor(stored)));
		return script;
	}

	//! The budget of the frames in which a light script runs beside a heavy one.
	static constexpr double Budget = 0.4;

	/*! Frames in which a heavy script takes `heavyPart` of the budget (0.4 s), the thread's own work
	 * between the two scripts' events, as the engine's, takes the frame to 95 % of it, and then the
	 * light one's event (`before` and then 35 ms of burning) is still running when the frame's time is
	 * over and needs less than the eighth of the budget it may run on for (50 ms). It is neither
	 * stopped nor charged, and every call of it runs to its end. Both burn the thread's processor time,
	 * so the waits for the processor count for neither. The heavy one's part and the work are counted
	 * by the frame (spendOfTheFrame, and the loop between the calls), so that the work around the
	 * burns, however stretched, is in the 95 %. The budget is long enough for what the thread's
	 * processor clock may jump on a loaded machine: a jump within the light one's call leaves it its
	 * burning to do, less than the eighth; only a jump of 20 ms as the frame reaches its 95 % makes it
	 * spent without the light one, which is then refused, neither a stop nor a charge. The lines said
	 * go to `errors` and `warnings`.
	 */
	void expectTheLightOneNeverStopped(const wchar_t* heavyPart, const std::wstring& before, int32_t frames, LogCapture& errors, LogCapture& warnings)
	{
		Ref<IScriptContext> heavy = burner(L"heavy", L"function event() " + spendOfTheFrame(heavyPart) + L" end");
		Ref<IScriptContext> light =
			burner(L"light", L"runs, done = 0, 0 function event() runs = runs + 1 " + before + L" for i = 1, 35 do door:burn(0.001) end done = done + 1 end");
		int32_t refused = 0;
		int32_t ranPastTheEnd = 0;
		double work = 0.0;
		for (int32_t frame = 0; frame < frames; ++frame)
		{
			FrameBudget::Frame budget(Budget);
			heavy->executeFunction(L"event", 0, nullptr);
			// The thread's own work. The frame's time counts from its first call: none once the heavy one is switched off.
			const double workStart = threadSeconds();
			for (double spent = budget.budget().limit().elapsed(); spent > 0.0 && spent < 0.95 * Budget; spent = budget.budget().limit().elapsed())
			{
			}
			work += threadSeconds() - workStart;
			light->executeFunction(L"event", 0, nullptr);
			if (light->wasRefused())
			{
				EXPECT_TRUE(budget.budget().spent()) << "frame " << frame;
				++refused;
			}
			else
				ranPastTheEnd += budget.budget().spent() ? 1 : 0;
		}
		RecordProperty("work_ms_per_frame", int(work * 1000.0 / frames));
		const std::string said = joined(errors.lines()) + joined(warnings.lines());
		// Every call of the light one that started ran to its end, and it ran on past a frame's end.
		EXPECT_EQ(frames - refused, light->getGlobal(L"runs").getInteger()) << said;
		EXPECT_EQ(frames - refused, light->getGlobal(L"done").getInteger()) << said;
		EXPECT_LT(0, ranPastTheEnd) << said;
		for (const std::wstring& line : errors.lines())
			EXPECT_FALSE(names(line, L"light")) << line;
		for (const std::wstring& line : warnings.lines())
			EXPECT_FALSE(names(line, L"light")) << line;
	}

	/*! The light one beside a heavy one that takes 95 % of each frame's budget: the heavy one is
	 * charged, and switched off at its third stop.
	 */
	void expectOnlyTheHeavyOneCharged(const std::wstring& before, int32_t frames)
	{
		LogCapture errors;
		LogCapture warnings(log::warning);
		expectTheLightOneNeverStopped(L"0.38", before, frames, errors, warnings);
		const std::vector<std::wstring> errorLines = errors.lines();
		ASSERT_FALSE(errorLines.empty());
		EXPECT_EQ(L"Script switched off; stopped by its limits 3 times (script \"heavy\")", errorLines.back());
		size_t charged = 0;
		for (const std::wstring& line : warnings.lines())
			charged += line.find(L"Script charged with the frame's stop") == 0 && names(line, L"heavy") ? 1 : 0;
		EXPECT_EQ(size_t(ScriptContextLua::LimitStopsBeforeSwitchOff), charged);
	}

	Ref<ScriptStopScope> m_level = new ScriptStopScope();

	Ref<ScriptManagerLua> m_burning = makeDoorManagerWith(L"burn", &burn, L"idle", &idle, L"frameSeconds", &frameSeconds);
	Ref<Door> m_door = new Door();
};


// A script that took less than an even share of a spent frame's time is neither stopped nor charged:
// the one that spent the frame is, and is switched off at its third stop; the light one runs on.
TEST_F(FrameShareTest, ALightScriptBesideAHeavyOneIsNeverStoppedNorSwitchedOff)
{
	expectOnlyTheHeavyOneCharged(L"", 8);
}

/*! A call's share is what its thread spent, not the time that passed: a light call that waits as long
 * as the frame's budget, as a loaded machine may keep its thread waiting for the processor, is no
 * heavier for it. The wait comes after the call's first look at its limits (eight calls of a native
 * method make one) and before its first millisecond is up, while the call has not read the processor
 * clock yet.
 */
TEST_F(FrameShareTest, ALightCallKeptWaitingIsNotChargedForTheWait)
{
	expectOnlyTheHeavyOneCharged(L"for i = 1, 8 do door:burn(0) end door:idle(0.4)", 3);
}

/*! Nor for the thread's work before it: the engine's, and other scripts' short calls, done between a
 * heavy call and the light one. Here 250 ms of it, after a heavy call of a third of the budget, and
 * the light call is kept waiting in its first millisecond as above. Charged with that work, the light
 * call would be heavier than the heavy one: it would get no grace, and would be charged and switched
 * off. Charged its own time, it runs on past the frame's end to its own end.
 */
TEST_F(FrameShareTest, ALightCallIsNotChargedForTheThreadsWorkBeforeIt)
{
	LogCapture errors;
	LogCapture warnings(log::warning);
	expectTheLightOneNeverStopped(L"0.13", L"for i = 1, 8 do door:burn(0) end door:idle(0.4)", 3, errors, warnings);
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
	// A call takes 30 % of the frame: three fit, and the fourth runs out of time. Each knocks on a door
	// of its own, which counts its calls in the frame that switches it off too, when its globals go.
	std::vector<Ref<IScriptContext>> scripts;
	std::vector<Ref<Door>> doors;
	for (size_t i = 0; i < Scripts; ++i)
	{
		scripts.push_back(burner(L"s" + std::to_wstring(i), L"runs = 0 function event() runs = runs + 1 door:knock(1) " + spendOfTheFrame(L"0.03") + L" end"));
		doors.push_back(new Door());
		scripts.back()->setGlobal(L"door", Any(doors.back().ptr()));
	}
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
		EXPECT_GE(doors[i]->getKnocks(), 1) << i;
	}
	// The last frames had nothing left to refuse.
	EXPECT_LT(lastRefusing, Frames - 4);
	size_t switchedOff = 0;
	for (const std::wstring& line : errors.lines())
		switchedOff += line.find(L"Script switched off; stopped by its limits ") == 0 && line.find(L"(script \"s") != std::wstring::npos ? 1 : 0;
	EXPECT_EQ(Scripts, switchedOff);
}


const Guid GlassScript(L"{6B1F0C52-3A7D-4E21-9C14-2D8E5F7A9B30}");

//! The start of the line of a call stopped at its share of a frame, while the frames keep being spent.
const std::wstring ShareStop = L"Script call \"event\" stopped after ";

//! Lines that begin with `start` and name the script.
size_t countLines(const std::vector<std::wstring>& lines, const std::wstring& start, const std::wstring& name)
{
	size_t count = 0;
	for (const std::wstring& line : lines)
		count += line.find(start) == 0 && names(line, name) ? 1 : 0;
	return count;
}

struct CopiesCase
{
	const char* name;
	//! Each copy's event, which knocks on the copy's door when it starts to spend the frame, and opens it by one when it is done.
	std::wstring source;
	//! A different copy spends each spent frame.
	bool inTurns;
};

const CopiesCase CopiesCases[] = {
	// The first copy called spends every frame it is called in.
	{ "EveryCallLoopsUntilStopped", L"function event() door:knock(1) while true do door:burn(0.001) end end", false },
	// The turns case: a copy's first call loops, and the copies that waited come first in the next frame.
	{ "EachCopysFirstCallLoopsUntilStopped", L"runs = 0 function event() runs = runs + 1 if runs == 1 then door:knock(1) while true do door:burn(0.001) end end end", true },
	// Three calls of 30 % of the frame fit, and the fourth is stopped; unless the work around and between
	// the calls, stretched on a loaded core, took the rest of the frame: the fourth is then refused.
	{ "SeveralCopiesRunInEachSpentFrame", L"function event() door:knock(1) " + spendOfTheFrame(L"0.03") + L" door:open(1) end", false },
};

class FrameShareCopiesTest : public FrameShareTest, public ::testing::WithParamInterface<CopiesCase>
{
};

/*! The copies of one stored script, as 24 blocks of one kind, called every frame in the entities'
 * order: whichever copies ran in a spent frame, the script takes one charge for it, and at its third
 * the copies are switched off together, with one line, in the turns case too, where the three
 * charges come from three copies.
 */
TEST_P(FrameShareCopiesTest, TheCopiesShareOneChargeAFrameAndAreSwitchedOffTogether)
{
	constexpr double Budget = 0.1;
	constexpr size_t Copies = 8;
	std::vector<Ref<IScriptContext>> copies;
	std::vector<Ref<Door>> doors;
	for (size_t i = 0; i < Copies; ++i)
	{
		copies.push_back(copy(L"Blocks/Glass", GlassScript, GetParam().source));
		doors.push_back(new Door());
		copies.back()->setGlobal(L"door", Any(doors.back().ptr()));
	}
	FrameBudget::Turns turns;
	LogCapture errors;
	LogCapture warnings(log::warning);
	int32_t spentFrames = 0;
	for (int32_t frame = 0; frame < 8 && copies[0]->haveFunction(L"event"); ++frame)
	{
		FrameBudget::Frame budget(Budget, &turns);
		for (const Ref<IScriptContext>& script : copies)
			script->executeFunction(L"event", 0, nullptr);
		spentFrames += budget.budget().spent() ? 1 : 0;
	}
	// Switched off together, at the third spent frame.
	EXPECT_EQ(int32_t(ScriptContextLua::LimitStopsBeforeSwitchOff), spentFrames);
	for (size_t i = 0; i < Copies; ++i)
		EXPECT_FALSE(copies[i]->haveFunction(L"event")) << "copy " << i;
	if (GetParam().inTurns)
	{
		std::vector<int32_t> knocks;
		for (const Ref<Door>& door : doors)
			knocks.push_back(door->getKnocks());
		EXPECT_EQ(std::vector<int32_t>({ 1, 1, 1, 0, 0, 0, 0, 0 }), knocks);
	}

	const std::vector<std::wstring> errorLines = errors.lines();
	EXPECT_EQ(1u, countLines(errorLines, L"Script switched off; stopped by its limits 3 times", L"Blocks/Glass"));
	EXPECT_EQ(size_t(ScriptContextLua::LimitStopsBeforeSwitchOff), countLines(warnings.lines(), L"Script charged with the frame's stop", L"Blocks/Glass"));
	// Each stop by the frame's end, a call that began to spend the frame and was not done, is said as
	// one, naming the script; a spent frame stops one call at the most.
	int32_t stopped = 0;
	for (const Ref<Door>& door : doors)
		stopped += door->getKnocks() - int32_t(door->getOpening());
	EXPECT_LE(stopped, spentFrames);
	for (const std::wstring& line : errorLines)
		EXPECT_EQ(std::wstring::npos, line.find(L"LUA PANIC")) << line;
	EXPECT_EQ(size_t(stopped), countLines(errorLines, L"Script call \"event\" stopped; the frame's 0.1 s of script time were spent", L"Blocks/Glass"))
		<< joined(errorLines) << joined(warnings.lines());
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameShareCopiesTest, ::testing::ValuesIn(CopiesCases),
	[](const ::testing::TestParamInfo<CopiesCase>& info) { return std::string(info.param.name); });

/*! Nine different scripts over twelve entities (three of them in two copies each) keep every frame
 * spent, in turns: after SpentFramesTolerated spent frames each charge is final, so no more frames
 * are spent than those and one for each script, and then none; the scripts that kept them spent are
 * switched off, all of them where each keeps the frames spent alone.
 */
TEST_F(FrameShareTest, ContentThatKeepsTheFramesSpentIsSwitchedOffWithinAFewFramesHoweverItIsSpread)
{
	constexpr double Budget = 0.1;
	constexpr int32_t Kinds = 9;
	constexpr int32_t MostSpent = int32_t(FrameBudget::SpentFramesTolerated) + Kinds;
	struct Case
	{
		const wchar_t* event;
		//! Whether each script keeps the frames spent alone: else those left once a few are off fit in a frame.
		bool eachAlone;
	};
	for (const Case& c : { Case{ L"while true do door:burn(0.001) end", true }, Case{ L"for i = 1, 20 do door:burn(0.001) end", false } })
	{
		SCOPED_TRACE(c.eachAlone);
		m_level = new ScriptStopScope();
		std::vector<Ref<IScriptContext>> scripts;
		std::vector<int32_t> kindOf;
		for (int32_t kind = 0; kind < Kinds; ++kind)
		{
			const uint8_t data[Guid::Size] = { uint8_t(kind + 1) };
			for (int32_t copies = kind < 3 ? 2 : 1; copies > 0; --copies)
			{
				scripts.push_back(copy(L"Blocks/Kind" + std::to_wstring(kind), Guid(data), L"function event() " + std::wstring(c.event) + L" end"));
				kindOf.push_back(kind);
			}
		}
		FrameBudget::Turns turns;
		LogCapture errors;
		LogCapture warnings(log::warning);
		int32_t spentFrames = 0;
		int32_t lastSpent = -1;
		for (int32_t frame = 0; frame < 2 * MostSpent; ++frame)
		{
			FrameBudget::Frame budget(Budget, &turns);
			for (const Ref<IScriptContext>& script : scripts)
				script->executeFunction(L"event", 0, nullptr);
			if (budget.budget().spent())
			{
				++spentFrames;
				lastSpent = frame;
			}
		}
		EXPECT_LE(spentFrames, MostSpent);
		EXPECT_LT(lastSpent, MostSpent);

		// A script switched off, with all its copies, was charged or stopped at its share of a frame,
		// and says so once.
		std::vector<bool> off(Kinds, false);
		for (int32_t kind = 0; kind < Kinds; ++kind)
		{
			const std::wstring name = L"Blocks/Kind" + std::to_wstring(kind);
			const size_t said = countLines(errors.lines(), L"Script switched off; stopped by its limits ", name);
			EXPECT_GE(1u, said) << kind;
			off[kind] = said == 1;
			if (off[kind])
			{
				EXPECT_LT(0u, countLines(warnings.lines(), L"Script charged with the frame's stop", name) + countLines(errors.lines(), ShareStop, name)) << kind;
			}
		}
		for (size_t i = 0; i < scripts.size(); ++i)
			EXPECT_EQ(!off[kindOf[i]], scripts[i]->haveFunction(L"event")) << "kind " << kindOf[i];
		if (c.eachAlone)
		{
			EXPECT_EQ(size_t(Kinds), size_t(std::count(off.begin(), off.end(), true)));
		}
	}
}

/*! A script that waited, as one whose collision the frame before refused, need not be called again.
 * It comes first only once the frame's scripts took a quarter of its budget, and only until a
 * script that came after it in the frame before is called: where the first caller took little, or
 * the waiter's place in the order has passed, the others run.
 */
TEST_F(FrameShareTest, AWaiterThatMakesNoCallHoldsNoOneBackOnceItsChanceHasPassed)
{
	constexpr double Budget = 0.1;
	struct Case
	{
		//! What the first caller of the frame takes, of the budget.
		float heavy;
		//! Whether a script that came before the waiter in the frame before runs when first called.
		bool beforeRuns;
	};
	for (const Case& c : { Case{ 0.0f, true }, Case{ 0.5f, false } })
	{
		SCOPED_TRACE(c.heavy);
		Ref<IScriptContext> spender = burner(L"spender", L"function event() end function spend() while true do door:burn(0.001) end end");
		Ref<IScriptContext> waiter = burner(L"waiter", L"runs = 0 function event() runs = runs + 1 end");
		Ref<IScriptContext> after = burner(L"after", L"runs = 0 function event() runs = runs + 1 end");
		Ref<IScriptContext> before = burner(L"before", L"runs = 0 function event() runs = runs + 1 end");
		Ref<IScriptContext> heavy = burner(L"heavy", L"function event(share) door:burn(share) end");
		FrameBudget::Turns turns;
		// The spender spends two frames: the waiter waits two, "after" (called after it) one.
		{
			const FrameBudget::Frame frame(Budget, &turns);
			after->executeFunction(L"event", 0, nullptr);
			spender->executeFunction(L"spend", 0, nullptr);
			waiter->executeFunction(L"event", 0, nullptr);
		}
		{
			const FrameBudget::Frame frame(Budget, &turns);
			before->executeFunction(L"event", 0, nullptr);
			spender->executeFunction(L"spend", 0, nullptr);
			waiter->executeFunction(L"event", 0, nullptr);
			after->executeFunction(L"event", 0, nullptr);
		}
		ASSERT_EQ(0, waiter->getGlobal(L"runs").getInteger());
		ASSERT_EQ(1, after->getGlobal(L"runs").getInteger());
		ASSERT_EQ(1, before->getGlobal(L"runs").getInteger());

		// The waiter is not called. A frame that spent little refuses nothing; once it spent a quarter,
		// "before" waits for the waiter, until "after" is called, which waited less than the waiter.
		LogCapture warnings(log::warning);
		{
			FrameBudget::Frame frame(Budget, &turns);
			const Any share(c.heavy * float(Budget));
			heavy->executeFunction(L"event", 1, &share);
			before->executeFunction(L"event", 0, nullptr);
			EXPECT_EQ(!c.beforeRuns, before->wasRefused());
			after->executeFunction(L"event", 0, nullptr);
			EXPECT_FALSE(after->wasRefused());
			before->executeFunction(L"event", 0, nullptr);
			EXPECT_FALSE(before->wasRefused());
			spender->executeFunction(L"event", 0, nullptr);
			EXPECT_FALSE(spender->wasRefused());
			EXPECT_FALSE(frame.budget().spent());
		}
		EXPECT_EQ(2, after->getGlobal(L"runs").getInteger());
		EXPECT_EQ(c.beforeRuns ? 3 : 2, before->getGlobal(L"runs").getInteger());
		EXPECT_EQ(c.beforeRuns ? 0u : 1u, warnings.lines().size());
	}
}

/*! A call that loops until it is stopped, on work that costs little of the instruction budget, as a
 * comparison of long texts: the time stops it.
 */
const wchar_t* const Looping = L"function event() while true do door:burn(0.0005) end end";

//! A stored script's GUID, told apart by one byte.
Guid storedScript(uint8_t which)
{
	const uint8_t data[Guid::Size] = { which };
	return Guid(data);
}

/*! Twenty-six different scripts whose every call loops for ever, and a light one called after them in
 * every frame: after SpentFramesTolerated spent frames a call may take only an eighth of the budget,
 * and a stop there switches its script off, so the loops cost a few spent frames, not one each, and
 * the frames' script time until the last is off stays within 15 budgets (30 s of play at 2 s a frame).
 * The light script is never stopped nor charged, and runs in every frame once the others are off.
 */
TEST_F(FrameShareTest, TwentySixDifferentScriptsThatLoopForEverAreSwitchedOffWithinAFewFramesBesideALightOne)
{
	constexpr double Budget = 0.2;
	constexpr int32_t Loops = 26;
	std::vector<Ref<IScriptContext>> loops;
	for (int32_t i = 0; i < Loops; ++i)
		loops.push_back(copy(L"Blocks/Loop" + std::to_wstring(i), storedScript(uint8_t(i + 1)), Looping));
	Ref<IScriptContext> light = copy(L"Blocks/Light", storedScript(100), L"runs = 0 function event() runs = runs + 1 for i = 1, 3 do door:burn(0.001) end end");
	const auto anyOn = [&] {
		return std::any_of(loops.begin(), loops.end(), [](const Ref<IScriptContext>& script) { return script->haveFunction(L"event"); });
	};
	FrameBudget::Turns turns;
	LogCapture errors;
	LogCapture warnings(log::warning);
	int32_t spentFrames = 0;
	double scriptTime = 0.0;
	for (int32_t frame = 0; frame < 40 && anyOn(); ++frame)
	{
		FrameBudget::Frame budget(Budget, &turns);
		for (const Ref<IScriptContext>& script : loops)
			script->executeFunction(L"event", 0, nullptr);
		light->executeFunction(L"event", 0, nullptr);
		spentFrames += budget.budget().spent() ? 1 : 0;
		scriptTime += budget.budget().limit().elapsed();
	}
	EXPECT_FALSE(anyOn());
	// Each frame of the loops' calls, an eighth of the budget and the lateness of a look at the clock,
	// takes five of them off at the least, where eight fit: 25 loops, at most five frames.
	EXPECT_LE(spentFrames, int32_t(FrameBudget::SpentFramesTolerated) + 6);
	EXPECT_TRUE(withinBound(scriptTime, 15.0 * Budget));
	RecordProperty("spent_frames", spentFrames);
	RecordProperty("script_time_ms", int(scriptTime * 1000.0));

	const std::vector<std::wstring> errorLines = errors.lines();
	for (int32_t i = 0; i < Loops; ++i)
		EXPECT_EQ(1u, countLines(errorLines, L"Script switched off; stopped by its limits ", L"Blocks/Loop" + std::to_wstring(i))) << i;
	EXPECT_LE(Loops - 1, std::count_if(errorLines.begin(), errorLines.end(), [](const std::wstring& line) { return line.find(ShareStop) == 0; }));
	for (const std::wstring& line : errorLines)
		EXPECT_FALSE(names(line, L"Blocks/Light")) << line;
	for (const std::wstring& line : warnings.lines())
	{
		if (line.find(L"Script charged with the frame's stop") == 0)
		{
			EXPECT_FALSE(names(line, L"Blocks/Light")) << line;
		}
	}

	// The frames after are calm, and the light script runs in each of them. Whether it ran while the
	// loops were switched off is the machine's: their stops are seen as late as a loaded machine makes
	// a look at the clock, so the last of those frames may switch off as many as spend it.
	const Any counted = light->getGlobal(L"runs");
	ASSERT_FALSE(counted.isVoid()) << "the light script was switched off";
	const int32_t runs = int32_t(counted.getInteger());
	for (int32_t frame = 0; frame < 5; ++frame)
	{
		FrameBudget::Frame budget(Budget, &turns);
		for (const Ref<IScriptContext>& script : loops)
			script->executeFunction(L"event", 0, nullptr);
		light->executeFunction(L"event", 0, nullptr);
		EXPECT_FALSE(light->wasRefused());
		EXPECT_FALSE(budget.budget().spent());
	}
	EXPECT_EQ(runs + 5, light->getGlobal(L"runs").getInteger());
}

/*! A call longer than an eighth of the budget, as a heavy eventInit, runs through in calm frames. Once
 * SpentFramesTolerated frames were spent close together it is stopped at that eighth, and its script
 * is switched off with its copies, while a light call beside it runs; once CalmFramesPerSpentFrame
 * frames were not spent, such a call runs through again.
 */
TEST_F(FrameShareTest, ACallIsStoppedAtAnEighthOfTheBudgetOnlyWhileFramesAreSpentCloseTogether)
{
	constexpr double Budget = 0.2;
	// 30 % of the budget, where an eighth is 12.5 %.
	const wchar_t* const heavySource = L"runs, done = 0, 0 function event() runs = runs + 1 for i = 1, 60 do door:burn(0.001) end done = done + 1 end";
	Ref<IScriptContext> heavy = copy(L"Blocks/Heavy", storedScript(1), heavySource);
	Ref<IScriptContext> heavyCopy = copy(L"Blocks/Heavy", storedScript(1), heavySource);
	Ref<IScriptContext> later = copy(L"Blocks/Later", storedScript(2), heavySource);
	Ref<IScriptContext> loop = copy(L"Blocks/Loop", storedScript(3), Looping);
	Ref<IScriptContext> light = copy(L"Blocks/Light", storedScript(4), L"done = 0 function event() for i = 1, 3 do door:burn(0.001) end done = done + 1 end");
	FrameBudget::Turns turns;
	LogCapture errors;
	{
		FrameBudget::Frame budget(Budget, &turns);
		heavy->executeFunction(L"event", 0, nullptr);
		EXPECT_FALSE(budget.budget().spent());
	}
	EXPECT_EQ(1, heavy->getGlobal(L"done").getInteger());
	EXPECT_TRUE(errors.lines().empty());

	// The loop spends frames until its third stop switches it off.
	for (uint32_t frame = 0; frame < FrameBudget::SpentFramesTolerated; ++frame)
	{
		FrameBudget::Frame budget(Budget, &turns);
		EXPECT_EQ(0.0, budget.budget().callSeconds());
		loop->executeFunction(L"event", 0, nullptr);
		EXPECT_TRUE(budget.budget().spent());
	}
	EXPECT_FALSE(loop->haveFunction(L"event"));

	{
		FrameBudget::Frame budget(Budget, &turns);
		EXPECT_DOUBLE_EQ(Budget / FrameBudget::CallShare, budget.budget().callSeconds());
		heavy->executeFunction(L"event", 0, nullptr);
		light->executeFunction(L"event", 0, nullptr);
		EXPECT_FALSE(light->wasRefused());
		EXPECT_FALSE(budget.budget().spent());
	}
	EXPECT_EQ(1, light->getGlobal(L"done").getInteger());
	EXPECT_FALSE(heavy->haveFunction(L"event"));
	EXPECT_FALSE(heavyCopy->haveFunction(L"event"));
	const std::vector<std::wstring> errorLines = errors.lines();
	EXPECT_EQ(1u, countLines(errorLines, L"Script call \"event\" stopped after 0.025 s, all one call may take while the frames' script time keeps being spent", L"Blocks/Heavy"));
	EXPECT_EQ(1u, countLines(errorLines, L"Script switched off; stopped by its limits 1 time while the frames' script time keeps being spent", L"Blocks/Heavy"));
	for (const std::wstring& line : errorLines)
		EXPECT_FALSE(names(line, L"Blocks/Light")) << line;

	// Frames that spend nothing take the spent ones back.
	for (uint32_t frame = 0; frame < FrameBudget::CalmFramesPerSpentFrame; ++frame)
	{
		FrameBudget::Frame budget(Budget, &turns);
		light->executeFunction(L"nothing", 0, nullptr);
	}
	{
		FrameBudget::Frame budget(Budget, &turns);
		EXPECT_EQ(0.0, budget.budget().callSeconds());
		later->executeFunction(L"event", 0, nullptr);
	}
	EXPECT_EQ(1, later->getGlobal(L"done").getInteger());
}

}
