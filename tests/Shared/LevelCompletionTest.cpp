/*
 * Runs completeLevel on prepared save games and checks both the report it returns and what it
 * leaves behind in the results, the save file, the achievements, the pixel statistic and the
 * leaderboards. The fixture defines statistics and achievements before it creates the manager;
 * each test then opens a session and joins it with a description and results in a GameEnvironment.
 * The first test is a table whose cases share one session, so whatever outlives a case is cleared
 * or compared by difference. The other two cover failing services and the log lines written
 * through a game context.
 */
#include "Online/ILeaderboard.h"
#include "Online/OnlineTestSupport.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/LevelCompletion.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/SaveGameStorage.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Shared/SharedTestSupport.h"

namespace game::test
{
namespace
{

// This list drives the definitions in SetUp, the withdrawal before each case and the check after
// it. An achievement left out here would go unchecked.
const char* const Achievements[] = {
	"ACHIEVEMENT_ONE_QUIBRA", "ACHIEVEMENT_REPLAY", "ACHIEVEMENT_SCORE_100", "ACHIEVEMENT_SCORE_250",
	"ACHIEVEMENT_SCORE_500", "ACHIEVEMENT_SCORE_1000", "ACHIEVEMENT_CLUSTER_0", "ACHIEVEMENT_CLUSTER_1",
	"ACHIEVEMENT_CLUSTER_2", "ACHIEVEMENT_PIXELATE"
};

/*! Three groups of ten levels, ten pixels each, one flower each except level 27 with two;
 * World1 to World3 unlock at 1, 2 and 3 flowers, Theme2 at 3.
 */
Ref<StaticGameInfo> description()
{
	Ref<StaticGameInfo> made = makeDescription({ 10, 10, 10 }, 4, 1, 10);
	made->m_levelStats[27].m_flowers = 2;
	// World4 stays out of reach, as the thirty levels hold 29 + 2 = 31 flowers.
	made->m_gameInfo->m_unlockables = { { L"World1", 1 }, { L"World2", 2 }, { L"World3", 3 }, { L"Theme2", 3 }, { L"World4", 100 } };
	return made;
}

// Levels are counted across groups: 12 is level 2 of group 1.
struct Saved
{
	int32_t level;
	int32_t score;
	int32_t pixels;
};

//! Levels from `first` to `last` with a score of 5 and no pixelated blocks.
std::vector<Saved> scored(int32_t first, int32_t last)
{
	std::vector<Saved> saved;
	// Both ends are included: scored(10, 13) fills four levels, and a run in level 14 then makes
	// five.
	for (int32_t level = first; level <= last; ++level)
		saved.push_back({ level, 5, 0 });
	return saved;
}

class LevelCompletionTest : public korvane::test::OnlineTest
{
protected:
	void SetUp() override
	{
		OnlineTest::SetUp();
		for (const char* stat : { "stat_1", "stat_2", "stat_3", "stat_5", "stat_6" })
			steam::defineStat(stat, 0.0f);
		for (const char* achievement : Achievements)
			steam::defineAchievement(achievement, false);
		// Created last, when the names it may ask for are already defined.
		ASSERT_TRUE(m_manager->create());
	}

	void TearDown() override
	{
		// Let go first, so that this reference does not outlive the base class's teardown.
		m_session = nullptr;
		OnlineTest::TearDown();
	}

	//! A session with the game's leaderboards, once they and the statistics have arrived.
	void openSession(bool withLeaderboards = true)
	{
		std::set<std::wstring> names;
		if (withLeaderboards)
		{
			for (int32_t g = 1; g <= 10; ++g)
				names.insert(L"LB_CLUSTER_SCORE_" + core::toString(g));
			names.insert(L"LB_TOTAL_SCORE");
		}
		m_session = createSession(names);
		// Statistics and leaderboards arrive some frames after the session is created, so this
		// asks once a frame for up to 40 frames. The capture inside the loop takes up the lines
		// logged by asking too early.
		for (int32_t i = 0; i < 40; ++i)
		{
			frames(1);
			LogCapture pending;
			float value = 0.0f;
			if (m_session->getStatValue(L"stat_3", value) && (!withLeaderboards || m_session->getLeaderboard(L"LB_TOTAL_SCORE")))
				return;
		}
		// Ends only this function; the calling test still goes on.
		FAIL() << "the session did not start";
	}

	float stat3()
	{
		// The preset -1 cannot be mistaken for a statistic that starts at 0 and only has pixels
		// added.
		float value = -1.0f;
		EXPECT_TRUE(m_session->getStatValue(L"stat_3", value));
		return value;
	}

	int32_t boardScore(const std::wstring& name)
	{
		Ref<online::ILeaderboard> board = m_session->getLeaderboard(name);
		EXPECT_TRUE(board) << core::wideToNarrow(name);
		return board ? board->getScore() : -1;
	}

	Ref<online::ISession> m_session;
};

}

TEST_F(LevelCompletionTest, RunsAreRecordedAsTheRulesSay)
{
	openSession();
	std::vector<Saved> pixelatedAll;
	// Every level has its ten pixels except 15, which has four. The "every pixel" case replays
	// that level with ten and so completes the set.
	for (int32_t level = 0; level < 30; ++level)
		pixelatedAll.push_back({ level, 5, level == 15 ? 4 : 10 });

	struct Case
	{
		const char* name;
		std::vector<Saved> saved;
		int32_t group;
		int32_t level;
		int32_t score;
		int32_t pixels;
		// The level's results afterwards, and what the completion reports.
		int32_t storedScore;
		int32_t storedPixels;
		bool improved;
		int32_t unlockedWorld;
		int32_t unlockedTheme;
		bool groupCompleted;
		bool gameCompleted;
		std::vector<std::string> achievements;
	};
	// Cases often sit on either side of a limit, such as 189 and 190. In "two worlds at once"
	// level 27 brings the flowers from 1 to 3, passing World2 and World3, and the higher one is
	// reported. The completed flags mark the moment of completion only: improving a finished game
	// reports neither, yet the group's achievement is awarded again. Score achievements look at
	// the run itself, so equalling the best of 120 still earns one.
	const Case cases[] = {
		{ "the first group keeps no result", {}, 0, 3, 500, 4, 0, 0, false, -1, -1, false, false, {} },
		{ "equal to the best", { { 12, 120, 5 }, { 11, 30, 0 } }, 1, 2, 120, 5, 120, 5, false, -1, -1, false, false, { "ACHIEVEMENT_SCORE_100" } },
		{ "fewer points but more pixels", { { 12, 120, 5 } }, 1, 2, 80, 9, 120, 9, true, -1, -1, false, false, {} },
		{ "the first result unlocks nothing", {}, 1, 0, 50, 0, 50, 0, true, -1, -1, false, false, {} },
		{ "two worlds at once", { { 10, 10, 0 } }, 2, 7, 30, 0, 30, 0, true, 3, 2, false, false, {} },
		{ "189 is no replay", {}, 1, 0, 189, 0, 189, 0, true, -1, -1, false, false, { "ACHIEVEMENT_SCORE_100" } },
		{ "190 is a replay", {}, 1, 0, 190, 0, 190, 0, true, -1, -1, false, false, { "ACHIEVEMENT_REPLAY", "ACHIEVEMENT_SCORE_100" } },
		{ "replay only in the first level", {}, 1, 1, 190, 0, 190, 0, true, -1, -1, false, false, { "ACHIEVEMENT_SCORE_100" } },
		{ "every score", {}, 2, 5, 1000, 0, 1000, 0, true, -1, -1, false, false,
			{ "ACHIEVEMENT_SCORE_100", "ACHIEVEMENT_SCORE_250", "ACHIEVEMENT_SCORE_500", "ACHIEVEMENT_SCORE_1000" } },
		{ "the fifth level", scored(10, 13), 1, 4, 20, 0, 20, 0, true, -1, -1, false, false, { "ACHIEVEMENT_ONE_QUIBRA" } },
		{ "the group's last level", scored(10, 18), 1, 9, 20, 0, 20, 0, true, -1, -1, true, false, { "ACHIEVEMENT_ONE_QUIBRA", "ACHIEVEMENT_CLUSTER_1" } },
		{ "the game's last level", scored(10, 28), 2, 9, 20, 0, 20, 0, true, -1, -1, true, true, { "ACHIEVEMENT_ONE_QUIBRA", "ACHIEVEMENT_CLUSTER_2" } },
		{ "a completed game improved", scored(10, 29), 2, 9, 60, 0, 60, 0, true, -1, -1, false, false, { "ACHIEVEMENT_ONE_QUIBRA", "ACHIEVEMENT_CLUSTER_2" } },
		{ "every pixel", pixelatedAll, 1, 5, 0, 10, 5, 10, true, -1, -1, false, false,
			{ "ACHIEVEMENT_ONE_QUIBRA", "ACHIEVEMENT_CLUSTER_1", "ACHIEVEMENT_PIXELATE" } },
	};

	Ref<StaticGameInfo> staticGameInfo = description();
	for (const Case& c : cases)
	{
		// Achievements and the file outlive a case, so both are cleared or the checks below would
		// see the previous one's.
		for (const char* achievement : Achievements)
			m_session->withdrawAchievement(core::narrowToWide(achievement));
		SteamRemoteStorage()->FileDelete("Halvorn");
		Ref<SaveGameData> saveGame = staticGameInfo->createSaveGame();
		for (const Saved& saved : c.saved)
		{
			saveGame->m_score[size_t(saved.level)] = saved.score;
			saveGame->m_pixelatedBlocks[size_t(saved.level)] = saved.pixels;
		}
		// Built once the save game is filled. Both are read after the run, so results must write
		// through to this same save game.
		Ref<DynamicGameData> results = new DynamicGameData(saveGame, staticGameInfo);
		Ref<GameEnvironment> environment = new GameEnvironment(staticGameInfo, results, m_session);
		// The statistic keeps growing from case to case, so only the difference can be checked.
		const float statBefore = stat3();

		LogCapture errors;
		const LevelCompletion completion = completeLevel(environment, levelGuid(c.group, c.level), c.score, c.pixels);
		EXPECT_TRUE(errors.lines().empty()) << c.name;

		const int32_t number = c.group * 10 + c.level;
		// Score and pixels keep their best values separately: 80 points and 9 pixels against a
		// saved 120 and 5 leave 120 and 9.
		EXPECT_EQ(c.storedScore, results->getScore(number)) << c.name;
		EXPECT_EQ(c.storedPixels, results->getPixelatedBlocks(number)) << c.name;
		EXPECT_EQ(c.improved, completion.improved) << c.name;
		EXPECT_EQ(c.unlockedWorld, completion.unlockedWorld) << c.name;
		EXPECT_EQ(c.unlockedTheme, completion.unlockedTheme) << c.name;
		EXPECT_EQ(c.groupCompleted, completion.groupCompleted) << c.name;
		EXPECT_EQ(c.gameCompleted, completion.gameCompleted) << c.name;

		// Only an improvement writes the save game, and moves the current level to it.
		EXPECT_EQ(c.improved, SteamRemoteStorage()->FileExists("Halvorn")) << c.name;
		// The saved group counts from 0 at group 1, so a run in group 2 stores 1. Without an
		// improvement both fields stay at -1.
		EXPECT_EQ(c.improved ? c.group - 1 : -1, saveGame->m_currentGroup) << c.name;
		EXPECT_EQ(c.improved ? c.level : -1, saveGame->m_currentLevel) << c.name;
		if (c.improved)
		{
			LogCapture info(log::info);
			Ref<SaveGameData> stored = loadSaveGame(m_session, staticGameInfo);
			// Comparing the serialized form covers every stored field at once.
			EXPECT_EQ(binaryOf(saveGame), binaryOf(stored)) << c.name;
		}

		for (const char* achievement : Achievements)
		{
			bool achieved = false;
			ASSERT_TRUE(SteamUserStats()->GetAchievement(achievement, &achieved));
			const bool expected = std::find(c.achievements.begin(), c.achievements.end(), achievement) != c.achievements.end();
			EXPECT_EQ(expected, achieved) << c.name << ": " << achievement;
		}
		// The run's whole pixel count is added, improved or not: 9 pixels over a best of 5 add 9,
		// not 4. The first group adds nothing.
		EXPECT_EQ(statBefore + float(number >= 10 ? c.pixels : 0), stat3()) << c.name;

		// Gives the uploaded scores a few frames to reach the boards.
		frames(4);
		// The board follows the latest total even when it is lower: it holds 120 + 30 = 150 after
		// the second case and must read 120 after the third.
		EXPECT_EQ(results->getTotalScore(), boardScore(L"LB_TOTAL_SCORE")) << c.name;
		// The first group has no leaderboard of its own.
		if (c.group > 0)
		{
			EXPECT_EQ(results->getGroupScore(c.group), boardScore(L"LB_CLUSTER_SCORE_" + core::toString(c.group))) << c.name;
		}
	}
}

TEST_F(LevelCompletionTest, FailuresAreReportedAndTheResultsKept)
{
	openSession(false);
	Ref<StaticGameInfo> staticGameInfo = description();
	Ref<SaveGameData> saveGame = staticGameInfo->createSaveGame();
	Ref<DynamicGameData> results = new DynamicGameData(saveGame, staticGameInfo);
	Ref<GameEnvironment> environment = new GameEnvironment(staticGameInfo, results, m_session);

	// Set once the session is open, and still on for the second completion below.
	switches([](steam::Switches& s) { s.fileWriteFails = true; });
	LogCapture errors;
	const LevelCompletion completion = completeLevel(environment, levelGuid(1, 4), 70, 2);
	EXPECT_TRUE(completion.improved);
	EXPECT_EQ(70, results->getScore(14));
	EXPECT_EQ(2, results->getPixelatedBlocks(14));
	const std::vector<std::wstring> expected = {
		L"Unable to create save game; Steam FileWrite failed",
		L"Unable to create save game",
		L"Unable to access LB_CLUSTER_SCORE leaderboard",
		L"Unable to access LB_TOTAL_SCORE leaderboard"
	};
	// The order is part of the check: the save comes first, then the group's board, then the
	// total. A failed save does not stop the scores from being posted.
	EXPECT_EQ(expected, errors.lines());

	// A level the description does not know is taken for one of the first group.
	LogCapture unknownErrors;
	EXPECT_FALSE(completeLevel(environment, guidOf(4242), 900, 9).improved);
	// Writing would still fail, so the missing save line shows that no write was tried. There is
	// no line for a group board either, as the first group has none.
	EXPECT_EQ(std::vector<std::wstring>{ L"Unable to access LB_TOTAL_SCORE leaderboard" }, unknownErrors.lines());
	EXPECT_EQ(0, results->getScore(0));
}

// The game state completes a level with its game context: each achievement goes through it and
// leaves its line on the log, as the session answered.
TEST_F(LevelCompletionTest, AchievementsGoThroughTheGameContextAndAreLogged)
{
	openSession();
	Ref<StaticGameInfo> staticGameInfo = description();
	Ref<DynamicGameData> results = new DynamicGameData(staticGameInfo->createSaveGame(), staticGameInfo);
	Ref<GameEnvironment> environment = new GameEnvironment(staticGameInfo, results, m_session);
	Ref<GameContext> context = new GameContext(nullptr, environment, nullptr, nullptr, nullptr, nullptr, levelGuid(1, 0), {});

	LogCapture infos(log::info);
	// Level 0 of group 1 with 250 points passes the replay limit of 190 and the score limits of
	// 100 and 250, but not 500.
	completeLevel(environment, levelGuid(1, 0), 250, 0, context);
	const std::vector<std::wstring> expected = {
		L"Achievement \"ACHIEVEMENT_REPLAY\" awarded successfully",
		L"Achievement \"ACHIEVEMENT_SCORE_100\" awarded successfully",
		L"Achievement \"ACHIEVEMENT_SCORE_250\" awarded successfully"
	};
	// Equality also means that a successful completion logs nothing else at this level, not even
	// for the save.
	EXPECT_EQ(expected, infos.lines());
	bool achieved = false;
	ASSERT_TRUE(SteamUserStats()->GetAchievement("ACHIEVEMENT_SCORE_250", &achieved));
	EXPECT_TRUE(achieved);
	context->destroy();
}

}
