#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Core/System/NativeString.h"
#include "GameRun.h"

namespace game::test
{
namespace
{

using namespace korvane;

const char* const Achievements[] = {
	"ACHIEVEMENT_ONE_QUIBRA", "ACHIEVEMENT_REPLAY", "ACHIEVEMENT_SCORE_100", "ACHIEVEMENT_SCORE_250", "ACHIEVEMENT_SCORE_500",
	"ACHIEVEMENT_SCORE_1000", "ACHIEVEMENT_CLUSTER_1", "ACHIEVEMENT_PIXELATE"
};

//! The first group holds the level numbers 0 to 9; the second group's first level is number 10.
const size_t SecondGroupFirstLevel = 10;

using EndToEndTest = GameRunTest;

}

// A new player goes from the front end to the first level of the first group, rolls to its goal,
// goes back to the front end from the win menu and quits there. The first group's results are not
// kept: no save game is written and no achievement earned, and only the whole game's leaderboard
// is posted.
TEST_F(EndToEndTest, TheFirstLevelIsPlayedToItsGoalAndTheProgramQuitsCleanly)
{
	playTheGroupsFirstLevel(0);
	EXPECT_TRUE(logInOrder({
		"Log file \"Application.log\" created",
		"Got language code \"en\" from session manager",
		"No save game available; creating new...",
		"Application started successfully; enter initial state...",
		"Initial state ready; enter main loop...",
		FrontEndSceneLine,
		LevelLoadLine,
		FrontEndSceneLine,
	}));

	EXPECT_EQ(std::vector<int32_t>{ 0 }, leaderboards(account())["LB_TOTAL_SCORE"]);
	for (int32_t group = 1; group <= 10; ++group)
		EXPECT_TRUE(leaderboards(account())["LB_CLUSTER_SCORE_" + std::to_string(group)].empty()) << group;
	EXPECT_FALSE(std::filesystem::exists(m_store.native("remote/Halvorn")));
	for (const char* achievement : Achievements)
		EXPECT_FALSE(achieved(account(), achievement)) << achievement;
}

// A new player, with a new online account, chooses the second group in the front end's menu (open
// from the start) and plays its first level: the run's score (the goal's 100, two flowers of 10 and
// the bonus gate's 5) is saved under "Halvorn", the group's and the game's leaderboards receive it,
// and the score earns its achievement.
TEST_F(EndToEndTest, ALevelOfTheSecondGroupIsScoredSavedPostedAndRewarded)
{
	playTheGroupsFirstLevel(1);
	EXPECT_TRUE(logInOrder({
		"Log file \"Application.log\" created",
		"No save game available; creating new...",
		"Initial state ready; enter main loop...",
		FrontEndSceneLine,
		LevelLoadLine,
		"Achievement \"ACHIEVEMENT_SCORE_100\" awarded successfully",
		FrontEndSceneLine,
	}));

	Ref<SaveGameData> saveGame = readSaveGame();
	ASSERT_TRUE(saveGame);
	ASSERT_GT(saveGame->m_score.size(), SecondGroupFirstLevel);
	EXPECT_EQ(125, saveGame->m_score[SecondGroupFirstLevel]);
	EXPECT_EQ(0, saveGame->m_currentGroup);
	EXPECT_EQ(0, saveGame->m_currentLevel);
	EXPECT_EQ(std::vector<int32_t>{ 125 }, leaderboards(account())["LB_CLUSTER_SCORE_1"]);
	EXPECT_EQ(std::vector<int32_t>{ 125 }, leaderboards(account())["LB_TOTAL_SCORE"]);
	EXPECT_TRUE(achieved(account(), "ACHIEVEMENT_SCORE_100")) << account();
	EXPECT_FALSE(achieved(account(), "ACHIEVEMENT_SCORE_250")) << account();
	// The account started empty: the statistics the game counted are recorded too.
	EXPECT_GT(statistic(account(), "stat_2").value_or(0.0f), 0.0f) << account();
}

// The game as it ships: the build's own settings (render thread, sound, the default window). The
// loading movie is seen while the level loads, and the pause menu that Escape opens stays until
// its first choice, "resume" (Return), closes it; then the level is played, scored and rewarded on
// the new account as with the test settings.
TEST_F(EndToEndTest, TheShippedSettingsShowTheLoadingMovieAndAPauseMenuThatStaysUntilResumed)
{
	start(GAMETEST_SHIPPED_SETTINGS);
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	EXPECT_FALSE(logHas("render thread seems to be stuck")) << log();

	// Frames are looked at from the choice until the game state runs the level.
	pressLevelChoice(1);
	bool loadingSeen = false;
	int32_t frames = 0;
	while (!loadingSeen && !levelEntered() && running())
	{
		const std::optional<Frame> frame = shoot();
		ASSERT_TRUE(frame) << "no frame shown while the level loads\n" << log();
		loadingSeen = showsTheLoadingMovie(*frame);
		++frames;
	}
	EXPECT_TRUE(loadingSeen) << "the loading movie was not seen in " << frames << " frames\n" << log();
	ASSERT_TRUE(waitFor([&] { return levelEntered(); }, std::chrono::seconds(90))) << log();

	// Escape again when the first one only ended the level's preview.
	std::optional<Frame> paused;
	for (int32_t attempt = 0; attempt < 3 && !paused; ++attempt)
	{
		press("Escape");
		paused = watchFrames(showsThePauseMenu, 5000);
	}
	ASSERT_TRUE(paused) << "Escape did not show the pause menu\n" << log();
	// A second and a half of the program's time, every frame looked at, with no key pressed.
	const std::optional<Frame> closed = watchFrames([](const Frame& frame) { return !showsThePauseMenu(frame); }, 1500);
	ASSERT_FALSE(closed) << "the pause menu closed by itself after " << closed->ticks - paused->ticks << " ms";
	press("Return");
	ASSERT_TRUE(watchFrames([](const Frame& frame) { return !showsThePauseMenu(frame); }, 10000)) << "\"resume\" did not close the pause menu";

	ASSERT_TRUE(playToTheGoal()) << log();
	ASSERT_TRUE(winMenuToFrontEnd()) << log();
	quitFromTheFrontEnd();
	expectACleanLog();
	EXPECT_FALSE(logHas("render thread seems to be stuck")) << log();
	EXPECT_EQ(std::vector<int32_t>{ 125 }, leaderboards(account())["LB_CLUSTER_SCORE_1"]);
	EXPECT_TRUE(achieved(account(), "ACHIEVEMENT_SCORE_100")) << account();
}

// Options applied in the front end's menu rebuild the front end with the settings written; keys
// pressed right after "Apply" reach the rebuilt menu one by one, as they were pressed: Down, Down
// and Return choose "Quit". (The intro, ended by the first key, does not start again and take one.)
TEST_F(EndToEndTest, KeysPressedRightAfterApplyingTheOptionsReachTheMenu)
{
	start();
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	press("Escape");
	// "Options", then J there: "Apply", which goes back to the main menu.
	press("Down");
	press("Return");
	press("Return");
	press("Down");
	press("Down");
	press("Return");
	expectToEndByItself();
	const std::vector<std::string> logged = lines(log());
	EXPECT_EQ(2, std::count_if(logged.begin(), logged.end(), [](const std::string& l) { return l.find(FrontEndSceneLine) != std::string::npos; }))
		<< "the options were not applied once\n" << log();
	EXPECT_FALSE(logHas("Reconfiguration failed")) << log();
	expectACleanLog();
}

}
