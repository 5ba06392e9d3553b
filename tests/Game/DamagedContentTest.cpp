#include <algorithm>
#include <cctype>
#include <iostream>
#include <optional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/BuildKind.h"
#include "Script/Script.h"
#include "DamagedContent.h"

namespace game::test
{
namespace
{

using namespace korvane;
using korvane::test::withinBound;

// The first level of the first group, which the menu's first choices load.
const wchar_t* const FirstLevelScript = L"Levels/Meadow/First Roll/Script";

struct DamagedScript
{
	const char* name;
	const wchar_t* text;
};

// Each runs as soon as the level's script is.
const DamagedScript DamagedScripts[] = {
	// Recursion through a C function that calls back into the script: deeper than any C stack.
	{ "CStackOverflowThroughGsub", L"local function deeper(s) return (string.gsub(s, \".\", deeper)) end\ndeeper(\"x\")\n" },
	// One call into the pattern matcher that backtracks for longer than any player waits.
	{ "HangInAPattern", L"local subject = string.rep(\"a\", 100000)\nstring.find(subject, string.rep(\"a-\", 24) .. \"b\")\n" },
	// A gigabyte of strings kept alive, a megabyte at a time.
	{ "MemoryHog", L"local kept = {}\nfor i = 1, 1024 do kept[i] = string.rep(\"x\", 1048576 - 16) .. i end\n" },
	// A sort whose comparator is a builtin that runs no script code: a minute of work inside one call.
	{ "SortByABuiltin", L"local t = {}\nfor i = 1, 100000 do t[i] = i end\ntable.sort(t, load)\n" },
};

void PrintTo(const DamagedScript& script, std::ostream* out)
{
	*out << script.name;
}

class LevelScriptTest : public DamagedContentTest, public ::testing::WithParamInterface<DamagedScript>
{
protected:
	//! An error line about a script: the level's failure said on the log.
	bool scriptFailureLogged() const
	{
		for (std::string line : lines(log()))
		{
			std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return char(std::tolower(c)); });
			const bool aboutScript = line.find("script") != std::string::npos || line.find("lua") != std::string::npos;
			const bool failure = line.find("fail") != std::string::npos || line.find("error") != std::string::npos ||
				line.find("unable") != std::string::npos;
			if (aboutScript && failure)
				return true;
		}
		return false;
	}
};

// A level pack's damaged script neither crashes nor hangs the game: the level is given up, the game
// says why on its log and goes back to the front end, from which "Quit" still ends it with 0.
TEST_P(LevelScriptTest, DamagedLevelScriptSendsTheGameBackToTheFrontEnd)
{
	ASSERT_TRUE(prepare(FirstLevelScript, new script::Script(GetParam().text)));
	start(m_work.native("Application.config"));
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	pressLevelChoice(0);
	// The script runs as the level is loaded or started; the game's own limits come first, the
	// ceiling only ends a test that would hang.
	waitFor([&] { return frontEndsEntered() >= 2; }, std::chrono::seconds(80));
	ASSERT_EQ(2u, frontEndsEntered()) << (!running() ? "the program ended" : levelEntered() ? "still in the level" : "still loading")
									  << "; status " << m_earlyStatus << "\n" << log();
	EXPECT_TRUE(waitFor([&] { return scriptFailureLogged(); }, std::chrono::seconds(60))) << log();
	quitFromTheFrontEnd();
	EXPECT_FALSE(logHas("LUA PANIC")) << log();
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelScriptTest, ::testing::ValuesIn(DamagedScripts),
	[](const ::testing::TestParamInfo<DamagedScript>& info) { return std::string(info.param.name); });

struct TickScript
{
	const char* name;
	const wchar_t* text;
};

//! How a call stopped by the end of the frame's script time is said.
const char* const FrameStopLine = "stopped; the frame's 2 s of script time were spent";

//! A line on a call that its own limits or the frame's end stopped.
bool isStopLine(const std::string& line)
{
	return line.find("LUA PANIC") != std::string::npos || line.find(FrameStopLine) != std::string::npos;
}

// Each holds the main thread inside one call of a builtin on every tick of the level, for far longer
// than the time limit of a script's call.
const TickScript HoldingTickScripts[] = {
	// tostring's __tostring is tostring, caught by pcall, again and again.
	{ "BuiltinsCallingBuiltins",
		L"function eventTick(level, context, deltaTime)\n"
		L"\tlocal held = setmetatable({}, { __tostring = tostring })\n"
		L"\twhile true do pcall(tostring, held) end\n"
		L"end\n" },
	// 100,000 references to one string of a megabyte: each comparison of the sort reads all of it.
	{ "SortOfAMegabyteString",
		L"local text = string.rep(\"x\", 1048576)\n"
		L"local sorted = {}\n"
		L"for i = 1, 100000 do sorted[i] = text end\n"
		L"function eventTick(level, context, deltaTime)\n"
		L"\ttable.sort(sorted)\n"
		L"end\n" },
	// A literal pattern of a megabyte, walked from every position of the subject.
	{ "LiteralPatternOfAMegabyte",
		L"local subject = string.rep(\"a\", 2097152)\n"
		L"local pattern = string.rep(\"a\", 1048576) .. \"%d\"\n"
		L"function eventTick(level, context, deltaTime)\n"
		L"\tstring.find(subject, pattern)\n"
		L"end\n" },
	// A set of a megabyte, scanned for every byte of the subject.
	{ "SetOfAMegabyte",
		L"local subject = string.rep(\"a\", 1048576)\n"
		L"local pattern = \"[\" .. string.rep(\"b\", 1048576) .. \"]\"\n"
		L"function eventTick(level, context, deltaTime)\n"
		L"\tstring.find(subject, pattern)\n"
		L"end\n" },
};

void PrintTo(const TickScript& script, std::ostream* out)
{
	*out << script.name;
}

class HoldingLevelScriptTest : public DamagedContentTest, public ::testing::WithParamInterface<TickScript>
{
protected:
	void SetUp() override
	{
		DamagedContentTest::SetUp();
		ASSERT_TRUE(prepare(FirstLevelScript, new script::Script(GetParam().text)));
		start(m_work.native("Application.config"));
		ASSERT_TRUE(waitForFrontEnd(1)) << log();
		pressLevelChoice(0);
	}

};

// The game stops such a script by its limits and, as it comes back every tick, switches it off: the
// level goes on drawing its frames, and a terminate request ends the program with 0.
TEST_P(HoldingLevelScriptTest, TheScriptIsSwitchedOffAndATerminateRequestStillEndsTheGame)
{
	EXPECT_TRUE(waitFor([&] { return logHas("Script switched off; stopped by its limits "); }, std::chrono::seconds(80))) << log();
	const std::optional<Frame> before = shoot();
	const std::optional<Frame> after = shoot();
	ASSERT_TRUE(before && after) << "no frame drawn\n" << log();
	EXPECT_GT(after->ticks, before->ticks);
	expectTheTerminateRequestEndsTheGame();
}

// A terminate request while such a script holds the main thread ends the program with 0.
TEST_P(HoldingLevelScriptTest, ATerminateRequestEndsTheGameWhileTheScriptHoldsTheMainThread)
{
	ASSERT_TRUE(waitFor([&] { return isStopLine(log()); }, std::chrono::seconds(80))) << log();
	expectTheTerminateRequestEndsTheGame();
}

INSTANTIATE_TEST_SUITE_P(Cases, HoldingLevelScriptTest, ::testing::ValuesIn(HoldingTickScripts),
	[](const ::testing::TestParamInfo<TickScript>& info) { return std::string(info.param.name); });

// The pickups' script, every flower's.
const wchar_t* const FlowerScript = L"BlockSets/Scripts/Flower";

/*! Compares two strings of 8 MB on every tick, one instruction of the VM after another, for ever:
 * the level's script, and the flowers', which tick with every step.
 */
const wchar_t* const ComparingLevelScript =
	L"local a = string.rep('a', 8e6) .. 'b'\n"
	L"local b = string.rep('a', 8e6) .. 'c'\n"
	L"function eventTick(level, context, deltaTime)\n"
	L"\twhile true do local x = a < b end\n"
	L"end\n";
const wchar_t* const ComparingFlowerScript =
	L"local a = string.rep('a', 8e6) .. 'b'\n"
	L"local b = string.rep('a', 8e6) .. 'c'\n"
	L"function eventInit(self, context)\n"
	L"\tself:setEventTickRate(0.001)\n"
	L"end\n"
	L"function eventTick(self, context, deltaTime)\n"
	L"\twhile true do local x = a < b end\n"
	L"end\n";

/*! The most processor time of the main thread one frame may take: the scripts share two seconds of
 * it, and the rest of the frame takes little. Each script alone held a frame two seconds, so two of
 * them would pass it.
 */
constexpr double FrameCeiling = 3.5;

const char* const SwitchedOffLine = "Script switched off; stopped by its limits ";

using ScriptTimePerFrameTest = DamagedContentTest;

// The level's script and its flowers' run past their limits on every tick: together they hold no
// frame longer than the one budget of script time a frame has, each script (the flowers' one for all
// of them) is stopped and switched off, the level goes on drawing its frames, and a terminate request
// ends the game with 0.
TEST_F(ScriptTimePerFrameTest, ScriptsThatRunPastTheirLimitsEveryTickShareOneBudgetPerFrame)
{
	ASSERT_TRUE(prepare({ { FirstLevelScript, new script::Script(ComparingLevelScript) }, { FlowerScript, new script::Script(ComparingFlowerScript) } }));
	start(m_work.native("Application.config"));
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	pressLevelChoice(0);
	// Measured from the first stop on: entering the level makes its resources, which is no script's time.
	ASSERT_TRUE(waitFor([&] { return isStopLine(log()); }, std::chrono::seconds(80))) << log();
	ASSERT_TRUE(frameTimes()) << log();

	// The level's script and the flowers', whose copies are switched off together.
	EXPECT_TRUE(waitFor([&] { return occurrences(log(), SwitchedOffLine) >= 2; }, std::chrono::seconds(240))) << log();
	size_t flowersOff = 0;
	for (const std::string& line : lines(log()))
		flowersOff += line.find(SwitchedOffLine) != std::string::npos && line.find("(script \"BlockSets/Scripts/Flower\")") != std::string::npos ? 1 : 0;
	EXPECT_EQ(1u, flowersOff) << log();
	EXPECT_TRUE(waitForLog("Script call \"eventTick\" stopped; the frame's 2 s of script time were spent")) << log();
	EXPECT_TRUE(waitForLog("Script calls not run; the frame's 2 s of script time were spent")) << log();
	const std::optional<Frame> before = shoot();
	const std::optional<Frame> after = shoot();
	ASSERT_TRUE(before && after) << "no frame drawn\n" << log();
	EXPECT_GT(after->ticks, before->ticks);

	const std::optional<FrameTimes> times = frameTimes();
	ASSERT_TRUE(times) << log();
	RecordProperty("frames", int(times->frames));
	RecordProperty("longest_frame_ms", int(times->longest * 1000.0));
	// The two scripts take three charges each, in frames of their own or shared: at least two of those
	// frames came after the first stop, and were measured.
	EXPECT_GE(times->frames, 2u);
	EXPECT_GE(times->longest, 1.5);
	EXPECT_TRUE(withinBound(times->longest, FrameCeiling));
	expectTheTerminateRequestEndsTheGame();
}

const wchar_t* const GoalScript = L"BlockSets/Scripts/Goal";

//! As the comparing scripts above, in the level script's eventInit.
const wchar_t* const LoopingLevelScript =
	L"local a = string.rep('a', 8e6) .. 'b'\n"
	L"local b = string.rep('a', 8e6) .. 'c'\n"
	L"function eventInit(level, context)\n"
	L"\twhile true do local x = a < b end\n"
	L"end\n";

//! The same in a block's eventInit and eventDestroy: the flowers' and the goal's.
const wchar_t* const LoopingBlockScript =
	L"local a = string.rep('a', 8e6) .. 'b'\n"
	L"local b = string.rep('a', 8e6) .. 'c'\n"
	L"function eventInit(self, context)\n"
	L"\twhile true do local x = a < b end\n"
	L"end\n"
	L"function eventDestroy(self, context)\n"
	L"\twhile true do local x = a < b end\n"
	L"end\n";

/*! The most processor time of the main thread that entering or leaving the level may take in one
 * frame: one frame's script time of 2 s and its quarter second of grace, and the level's resources
 * made or let go of, which the longest frame's 2.1 s left little room for. Each of the four scripts
 * held a state change 2 seconds, and the three blocks' held the leave 6.
 */
constexpr double StateChangeCeiling = 4.0;

using StateChangeScriptTimeTest = ScriptTimePerFrameTest;

// The level's script and every scripted block of the first level loop in eventInit, and the blocks in
// eventDestroy too: entering and leaving the level each take one frame's script time, the calls that
// do not fit are refused and named, the level draws its frames, its pause menu takes the player back
// to the front end, and a terminate request ends the game with 0.
TEST_F(StateChangeScriptTimeTest, EnteringAndLeavingALevelWhoseScriptsLoopTakeOneFramesScriptTimeEach)
{
	ASSERT_TRUE(prepare({ { FirstLevelScript, new script::Script(LoopingLevelScript) }, { FlowerScript, new script::Script(LoopingBlockScript) },
		{ GoalScript, new script::Script(LoopingBlockScript) } }));
	start(m_work.native("Application.config"));
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	ASSERT_TRUE(frameTimes()) << log();
	pressLevelChoice(0);
	// The level's script spends the entering frame; the blocks' inits are refused.
	ASSERT_TRUE(waitFor([&] { return logHas("Script call \"eventInit\" stopped; the frame's 2 s of script time were spent (script \"Levels/Meadow/First Roll/Script\")"); },
		std::chrono::seconds(120))) << log();
	EXPECT_TRUE(waitForLog("not run: \"BlockSets/Scripts/Goal\"")) << log();
	const std::optional<Frame> before = shoot();
	const std::optional<Frame> after = shoot();
	ASSERT_TRUE(before && after) << "no frame drawn\n" << log();
	EXPECT_GT(after->ticks, before->ticks);

	// Escape again when the first one only ended the level's preview, or came while the level was
	// still starting on a slow machine; then "main menu", the pause menu's third choice.
	std::optional<Frame> paused;
	for (int32_t attempt = 0; attempt < 6 && !paused; ++attempt)
	{
		press("Escape");
		paused = watchFrames(showsThePauseMenu, 5000);
	}
	ASSERT_TRUE(paused) << "Escape did not show the pause menu\n" << log();
	press("Down");
	press("Down");
	press("Return");
	ASSERT_TRUE(waitForFrontEnd(2)) << log();
	// A block's destroy spent the leaving frame, and the others' were refused.
	EXPECT_TRUE(waitForLog("Script call \"eventDestroy\" stopped; the frame's 2 s of script time were spent (script \"BlockSets/Scripts/")) << log();

	const std::optional<FrameTimes> times = frameTimes();
	ASSERT_TRUE(times) << log();
	RecordProperty("frames", int(times->frames));
	RecordProperty("longest_frame_ms", int(times->longest * 1000.0));
	std::cout << "longest frame " << int(times->longest * 1000.0) << " ms of " << times->frames << " frames\n";
	EXPECT_TRUE(withinBound(times->longest, StateChangeCeiling));
	expectTheTerminateRequestEndsTheGame();
}

}

}
