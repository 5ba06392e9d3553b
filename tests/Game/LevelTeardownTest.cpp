#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <gtest/gtest.h>
#include "Common/BuildKind.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"
#include "Script/Lua/CallLimits.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "Script/Script.h"
#include "Shared/Level/LevelEntityData.h"
#include "Shared/Level/LevelSceneData.h"
#include "DamagedContent.h"

namespace game::test
{
namespace
{

using namespace korvane;
using korvane::test::SanitizerBuild;
using korvane::test::withinBound;

const wchar_t* const FirstLevelScene = L"Levels/Meadow/First Roll/Scene";
const wchar_t* const FlowerScriptPath = L"BlockSets/Scripts/Flower";
const wchar_t* const GoalScriptPath = L"BlockSets/Scripts/Goal";

//! The block set's flower, as the content places it on a block.
constexpr int32_t FlowerPickup = 0;

//! The level's own flowers: two, and the goal, which has a script of its own.
constexpr int32_t FirstRollFlowers = 2;

//! The goal says so as its init event ends, on the error log, which the test reads as it is written.
const char* const GoalReadyLine = "goal ready";

//! Compares two strings of a megabyte for ever, which the time limits stop before the instruction budget.
const std::wstring LoopInDestroy =
	L"local a = string.rep('a', 1e6) .. 'b'\n"
	L"local b = string.rep('a', 1e6) .. 'c'\n"
	L"function eventDestroy(self, context)\n"
	L"\twhile true do local x = a < b end\n"
	L"end\n";

//! What a flower's script prints once it holds its heap, before the bytes its state holds then.
const std::string FlowerHoldsLine = "flower holds ";

/*! A flower's script that keeps close to a script's own memory limit, so that a few flowers reach the
 * limit of all scripts together, says how much its state holds then, and loops in its destroy event.
 * The copies refused count as stops of the script, which switch all its copies off at the third:
 * those that hold their heaps then run no events.
 */
std::wstring hoardingFlowerScript(const std::wstring& hoard)
{
	return LoopInDestroy + L"local kept = {}\n" + hoard +
		L"\n"
		L"print('flower holds ' .. string.format('%.0f', collectgarbage('count') * 1024))\n"
		L"function eventInit(self, context)\n"
		L"\tcontext:addParameter(\"STARS\", 1)\n"
		L"end\n";
}

//! The goal, made before the flowers (the first of the level's blocks), loops in its destroy event whatever becomes of them.
const std::wstring LoopingGoalScript = LoopInDestroy +
	L"function eventInit(self, context)\n"
	L"\tcontext:addParameter(\"STARS\", 1)\n"
	L"\terror(\"goal ready\")\n"
	L"end\n";

struct Hoard
{
	const char* name;
	//! What the flower's chunk keeps, in `kept`.
	const wchar_t* chunk;
	int32_t flowers;
};

const Hoard Hoards[] = {
	// Some 60 MB of small tables, whose closing takes the longest for the memory they hold.
	{ "SmallTables", L"for i = 1, 800000 do kept[i] = {} end", 26 },
	// Strings of a megabyte, each of its own length, so that none is shared or left over.
	{ "MegabyteStrings", L"for i = 1, 58 do kept[i] = string.rep('x', 1048576 - 16 - i) end", 50 },
};

void PrintTo(const Hoard& hoard, std::ostream* out)
{
	*out << hoard.name;
}

/*! The most processor time of the main thread the leave may take in one frame: the frame's script
 * time of 2 s and at most a quarter second of grace, spent by the destroy events, and three times
 * what letting go of the level takes a core besides: a tenth of a second to a sixth.
 */
constexpr double LeaveCeiling = 2.75;

/*! What the game may hold in a level beyond what it held in the front end: its scripts at their
 * limit, and a quarter more for the heap's own room beside their smallest blocks (16 bytes beside a
 * table of 64), and 128 MB for the level's resources. Some 640 MB were held; without the limit the
 * load's script time stops the flowers at about 1 GB more than the front end.
 */
constexpr uint64_t LevelResidentCeiling = script::ScriptManagerLua::MemoryLimit / 4 * 5 + (uint64_t(128) << 20);

//! What the flowers' states held together once they held their heaps, by their own count.
struct FlowerHeaps
{
	int32_t flowers = 0;
	uint64_t bytes = 0;
};

FlowerHeaps flowerHeaps(const std::string& printed)
{
	FlowerHeaps heaps;
	for (const std::string& line : lines(printed))
	{
		if (line.rfind(FlowerHoldsLine, 0) != 0)
			continue;
		++heaps.flowers;
		heaps.bytes += std::strtoull(line.c_str() + FlowerHoldsLine.size(), nullptr, 10);
	}
	return heaps;
}

//! What the front end may hold after the level beyond what it held before: none of the scripts' memory.
constexpr uint64_t LeftAfterTheLevel = uint64_t(128) << 20;

class LevelTeardownTest : public DamagedContentTest, public ::testing::WithParamInterface<Hoard>
{
protected:
	//! First Roll with as many flowers as the hoard asks for, the others on blocks of their own in two rows beside its way.
	static Ref<LevelSceneData> firstRollWithFlowers(int32_t flowers)
	{
		Ref<LevelSceneData> scene = readSample<LevelSceneData>(FirstLevelScene);
		if (!scene || !scene->m_levelEntityData)
			return nullptr;
		for (int32_t i = 0; i < flowers - FirstRollFlowers; ++i)
		{
			LevelEntityData::PlacedVoxa voxa;
			voxa.m_transform = Transform(Vector4(float(2 + i % 2), 0.0f, float(i / 2), 1.0f), Quaternion::identity());
			voxa.m_voxaSwitchedOn = true;
			voxa.m_pickupUpInstanceId = FlowerPickup;
			scene->m_levelEntityData->m_voxas.push_back(voxa);
		}
		return scene;
	}
};

// Many flowers hold full heaps, and they and the goal loop in their destroy events: together they
// hold no more than the limit of all scripts, the flowers past it are refused, leaving the level
// takes no frame longer than one frame's script time and a little, and back in the front end the
// game does not keep the level's scripts' memory.
TEST_P(LevelTeardownTest, LeavingALevelWhoseBlocksHoldFullHeapsStaysWithinTheFramesBound)
{
	const Ref<LevelSceneData> scene = firstRollWithFlowers(GetParam().flowers);
	ASSERT_TRUE(scene);
	ASSERT_TRUE(prepare({ { FirstLevelScene, scene }, { FlowerScriptPath, new script::Script(hoardingFlowerScript(GetParam().chunk)) },
		{ GoalScriptPath, new script::Script(LoopingGoalScript) } }));
	start(m_work.native("Application.config"));
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	const uint64_t frontEndBytes = residentBytes();
	pressLevelChoice(0);
	// The init events come once the level's state is entered.
	ASSERT_TRUE(waitFor([&] { return logHas(GoalReadyLine); }, std::chrono::seconds(120))) << log();
	const uint64_t levelBytes = residentBytes();
	// The flowers past the limit of all scripts are refused, or those past the load's script time where a
	// slow build on a busy machine spends it first, which leaves them less to hold; there a flower's own
	// top level may even pass a call's time limit, and then its copies are not run at all.
	const std::string flower = " (script \"BlockSets/Scripts/Flower\")";
	const std::string refused = "Run script failed; memory limit of " + std::to_string(script::ScriptManagerLua::MemoryLimit >> 20) +
		" MB for all scripts reached" + flower;
	const std::string timedOut = "Run script failed; script stopped after " + std::to_string(script::CallLimits::TimeLimit) + " seconds" + flower;
	EXPECT_TRUE(waitFor([&] { return logHas(refused) || logHas("Unable to create script contexts; the load has spent its") || logHas(timedOut); },
		std::chrono::seconds(60)))
		<< log();

	// Escape again when the first one only ended the level's preview; then "main menu".
	std::optional<Frame> paused;
	for (int32_t attempt = 0; attempt < 6 && !paused; ++attempt)
	{
		press("Escape");
		paused = watchFrames(showsThePauseMenu, 5000);
	}
	ASSERT_TRUE(paused) << "Escape did not show the pause menu\n" << log();
	ASSERT_TRUE(frameTimes()) << log();
	press("Down");
	press("Down");
	press("Return");
	ASSERT_TRUE(waitForFrontEnd(2)) << log();

	const std::optional<FrameTimes> times = frameTimes();
	ASSERT_TRUE(times) << log();
	// The states are closed off the frame, and their memory given back once they are; a sanitizer's
	// heap keeps what is freed for a while and has room of its own beside each block.
	const bool given = !SanitizerBuild && waitFor([&] { return residentBytes() < frontEndBytes + LeftAfterTheLevel; }, std::chrono::seconds(60));
	const uint64_t backBytes = residentBytes();
	const uint64_t peakBytes = peakResidentBytes();
	RecordProperty("longest_frame_ms", int(times->longest * 1000.0));
	RecordProperty("level_resident_mb", int(levelBytes >> 20));
	RecordProperty("peak_resident_mb", int(peakBytes >> 20));
	RecordProperty("front_end_resident_mb", int(backBytes >> 20));
	std::cout << GetParam().name << ": longest frame of the leave " << int(times->longest * 1000.0) << " ms of " << times->frames
			  << " frames; resident " << (frontEndBytes >> 20) << " MB in the front end, " << (levelBytes >> 20) << " MB in the level, "
			  << (peakBytes >> 20) << " MB at most, " << (backBytes >> 20) << " MB back in the front end\n";
	// The destroy events spent the leave's script time.
	EXPECT_GE(times->longest, 1.5);
	EXPECT_TRUE(withinBound(times->longest, LeaveCeiling));
	EXPECT_TRUE(withinBound(peakBytes, frontEndBytes + LevelResidentCeiling));
	if (!SanitizerBuild)
	{
		EXPECT_TRUE(given) << (backBytes >> 20) << " MB back in the front end, " << (frontEndBytes >> 20) << " MB before the level";
	}
	expectTheTerminateRequestEndsTheGame();

	// The flowers that held their heaps held them together until the leave: by their states' own
	// count, no more than the limit of all scripts lets them. Eight fit; a sanitizer build may spend
	// the load's script time before the first is done.
	const FlowerHeaps heaps = flowerHeaps(korvane::test::readFile(m_work.native("stdout.txt")));
	RecordProperty("flowers_held", heaps.flowers);
	RecordProperty("flowers_held_mb", int(heaps.bytes >> 20));
	std::cout << GetParam().name << ": " << heaps.flowers << " flowers held " << (heaps.bytes >> 20) << " MB\n";
	if (!SanitizerBuild)
	{
		EXPECT_GE(heaps.flowers, 1);
	}
	EXPECT_LE(heaps.bytes, script::ScriptManagerLua::MemoryLimit);
}

INSTANTIATE_TEST_SUITE_P(Hoards, LevelTeardownTest, ::testing::ValuesIn(Hoards),
	[](const ::testing::TestParamInfo<Hoard>& info) { return std::string(info.param.name); });

}

}
