#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Core/Math/Transform.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Script/Script.h"
#include "Shared/Level/LevelEntityData.h"
#include "Shared/Level/LevelSceneData.h"
#include "GameRun.h"

namespace game::test
{
namespace
{

using namespace korvane;

//! Compares two strings of 8 MB at the top level for ever: only a limit of time ends it.
const wchar_t* const LoopingTopLevel =
	L"local a = string.rep('a', 8e6) .. 'b'\n"
	L"local b = string.rep('a', 8e6) .. 'c'\n"
	L"while true do local x = a < b end\n";

//! Flowers added to the first level of the first group beside its way, on top of its two.
constexpr int32_t AddedFlowers = 24;

/*! The first level of the first group with 26 flowers, and the scripts of its flowers, its goal and
 * its ball looping at their top levels, in a copy of the sample database.
 */
class LoadingScriptsTest : public GameRunTest
{
protected:
	bool prepare()
	{
		const Guid level = levelGuid(0, 0);
		return level.isValid() && useEditedContent([&](db::Database* database) {
			Ref<db::Instance> scene = database->getInstance(level);
			Ref<LevelSceneData> sceneData = scene ? scene->getObject<LevelSceneData>() : nullptr;
			LevelEntityData* levelData = sceneData ? sceneData->m_levelEntityData.ptr() : nullptr;
			if (!levelData)
				return false;
			// A flower's block: of the level's pickups on top, the one it places most (two flowers and a goal).
			const auto placed = [&](const LevelEntityData::PlacedVoxa& voxa) {
				return std::count_if(levelData->m_voxas.begin(), levelData->m_voxas.end(),
					[&](const LevelEntityData::PlacedVoxa& other) { return other.m_pickupUpInstanceId == voxa.m_pickupUpInstanceId; });
			};
			const auto flower = std::max_element(levelData->m_voxas.begin(), levelData->m_voxas.end(),
				[&](const LevelEntityData::PlacedVoxa& a, const LevelEntityData::PlacedVoxa& b) {
					return (a.m_pickupUpInstanceId < 0 ? 0 : placed(a)) < (b.m_pickupUpInstanceId < 0 ? 0 : placed(b));
				});
			if (flower == levelData->m_voxas.end() || flower->m_pickupUpInstanceId < 0)
				return false;
			const LevelEntityData::PlacedVoxa added = *flower;
			for (int32_t i = 0; i < AddedFlowers; ++i)
			{
				LevelEntityData::PlacedVoxa beside = added;
				beside.m_transform = Transform(Vector4(-2.0f, 0.0f, float(i), 1.0f), Quaternion::identity());
				levelData->m_voxas.push_back(beside);
			}
			if (!scene->checkout() || !scene->setObject(sceneData) || !scene->commit())
				return false;
			for (const wchar_t* path : { L"BlockSets/Scripts/Flower", L"BlockSets/Scripts/Goal", L"BlockSets/Scripts/Player" })
			{
				Ref<db::Instance> script = database->getInstanceByPath(path);
				if (!script || !script->checkout() || !script->setObject(new script::Script(LoopingTopLevel)) || !script->commit())
					return false;
			}
			return true;
		});
	}
};

// The loader runs the flowers' top level once for all 26 flowers, and the three looping scripts share
// the load's script time: the level shows after a few seconds of the loader's processor time, its
// pause menu takes the player back to the front end, and "Quit" ends the game by itself.
TEST_F(LoadingScriptsTest, ALevelWhoseScriptsLoopAtTheirTopLevelsShowsSoonAndIsLeft)
{
	ASSERT_TRUE(prepare());
	start(m_work.native("Application.config"));
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	pressLevelChoice(0);
	ASSERT_TRUE(waitFor([&] { return logHas(LevelLoadLine); }, std::chrono::seconds(60))) << log();

	// The player leaves from the level's pause menu once the level shows. The ceiling only ends a test
	// that would hang: the 28 top levels took a minute of the loader's processor time.
	ASSERT_TRUE(watchFrames([](const Frame& frame) { return !showsTheLoadingMovie(frame); }, 180000)) << log();
	// Escape again when the first one only ended the level's preview, or came while the level was
	// still starting on a slow machine.
	const auto pauseMenu = [](const Frame& frame) { return showsThePauseMenu(frame) && !showsTheLoadingMovie(frame); };
	std::optional<Frame> paused;
	for (int32_t attempt = 0; attempt < 6 && !paused; ++attempt)
	{
		press("Escape");
		paused = watchFrames(pauseMenu, 5000);
	}
	ASSERT_TRUE(paused) << "Escape did not show the pause menu\n" << log();

	// Work counted, not time: two top levels ran until a limit stopped them, the goal's and the first
	// flower's; the load's time was then spent, and the rest were refused.
	EXPECT_EQ(2u, waitForLogCount("Run script failed; ", 2)) << log();
	EXPECT_EQ(1u, waitForLogCount("Unable to create script contexts; the load has spent its 3 s of script time", 1)) << log();
	EXPECT_EQ(2u, waitForLogCount("Unable to create script context; execute script failed", 2)) << log();

	press("Down");
	press("Down");
	press("Return");
	ASSERT_TRUE(waitForFrontEnd(2)) << log();
	quitFromTheFrontEnd();
	expectToEndByItself();
	EXPECT_FALSE(logHas("LUA PANIC")) << log();
}

}

}
