#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/BinaryRoundTrip.h"
#include "Common/RunTool.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/System/NativeString.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/LevelInfo.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/GameTypes.h"
#include "Shared/State/VoxaStateFactory.h"

extern char** environ;

namespace game::test
{
namespace
{

using namespace korvane;

const char* const Achievements[] = {
	"ACHIEVEMENT_ONE_QUIBRA", "ACHIEVEMENT_REPLAY", "ACHIEVEMENT_SCORE_100", "ACHIEVEMENT_SCORE_250", "ACHIEVEMENT_SCORE_500",
	"ACHIEVEMENT_SCORE_1000", "ACHIEVEMENT_CLUSTER_1", "ACHIEVEMENT_PIXELATE"
};

// The Steam stand-in's account: the achievements and statistics the game's platform entry would
// configure, none reached yet. Without them the platform refuses every achievement.
const char* const AccountLines =
	"achievement\tACHIEVEMENT_ONE_QUIBRA\t0\n"
	"achievement\tACHIEVEMENT_REPLAY\t0\n"
	"achievement\tACHIEVEMENT_SCORE_100\t0\n"
	"achievement\tACHIEVEMENT_SCORE_250\t0\n"
	"achievement\tACHIEVEMENT_SCORE_500\t0\n"
	"achievement\tACHIEVEMENT_SCORE_1000\t0\n"
	"achievement\tACHIEVEMENT_CLUSTER_1\t0\n"
	"achievement\tACHIEVEMENT_PIXELATE\t0\n"
	"stat\tstat_1\t0\n"
	"stat\tstat_2\t0\n"
	"stat\tstat_3\t0\n"
	"stat\tstat_5\t0\n"
	"stat\tstat_6\t0\n";

// The line of a level being loaded.
const char* const LevelLoadLine = "(game.LevelSceneData) created";

// Of a level's scene that the program cannot build: its blocks.
const char* const NoBlocksLine = "Unable to create Voxa entity; ignored";

// The front end's scene, made as the front end is entered (the first time) or by the unload state
// on the way back to it.
const char* const FrontEndSceneLine = "\"{D9DAC88C-90F3-104D-B6ED-6BFAA48FFF10}\" (korvane.scene.Scene) created";

// Made after the front end's scene only by the front end's own entry: its post-processing.
const char* const ShaderLine = "(korvane.render.Shader) created";

const char* const SceneLine = "(korvane.scene.Scene) created";

//! The first group holds the level numbers 0 to 9; the second group's first level is number 10.
const size_t SecondGroupFirstLevel = 10;

using korvane::test::readFile;

std::vector<std::string> lines(const std::string& text)
{
	std::vector<std::string> out;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);)
	{
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		out.push_back(line);
	}
	return out;
}

/*! The leaderboards of the stand-in's account: each board's scores by user, as the account file
 * lists them ("board" lines, each followed by its "entry" lines).
 */
std::map<std::string, std::vector<int32_t>> leaderboards(const std::string& account)
{
	std::map<std::string, std::vector<int32_t>> boards;
	std::string board;
	for (const std::string& line : lines(account))
	{
		std::vector<std::string> fields;
		std::istringstream in(line);
		for (std::string field; std::getline(in, field, '\t');)
			fields.push_back(field);
		if (fields.size() >= 2 && fields[0] == "board")
			boards[board = fields[1]];
		else if (fields.size() >= 3 && fields[0] == "entry" && !board.empty())
			boards[board].push_back(std::stoi(fields[2]));
	}
	return boards;
}

bool achieved(const std::string& account, const std::string& achievement)
{
	return account.find("achievement\t" + achievement + "\t1") != std::string::npos;
}

/*! The program as a player runs it: the launcher with the sample content's test settings in a
 * folder of its own, the Steam stand-in's store in another, keys pressed as the log shows where the
 * program stands, ended by its own menu. A terminate request ends it only when it does not end
 * by itself, and fails the test.
 */
class EndToEndTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(m_work.valid());
		ASSERT_TRUE(m_store.valid());
		ASSERT_TRUE(std::filesystem::exists(binary())) << binary();
		std::filesystem::copy_file(GAMETEST_SETTINGS, m_work.native("Application.config"));
		std::ofstream(m_store.native("account.txt")) << AccountLines;
		// Read and write, so that opening it waits for no reader and the key feed never sees its end.
		ASSERT_EQ(0, ::mkfifo(m_work.native("keys").c_str(), 0600));
		m_keys = ::open(m_work.native("keys").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
		ASSERT_GE(m_keys, 0);
	}

	void TearDown() override
	{
		if (m_child > 0)
		{
			::kill(m_child, SIGKILL);
			::waitpid(m_child, nullptr, 0);
		}
		if (m_keys >= 0)
			::close(m_keys);
	}

	//! A key event for the key feed in the program: "down Up", "up Return".
	void key(const std::string& line)
	{
		const std::string text = line + "\n";
		ASSERT_EQ(ssize_t(text.size()), ::write(m_keys, text.data(), text.size()));
	}

	void press(const std::string& name)
	{
		key("down " + name);
		key("up " + name);
	}

	//! The level of the game description's group, as the front end's menu numbers them.
	static Guid levelGuid(size_t group, size_t level)
	{
		registerGameTypes();
		Ref<db::Database> database = new db::Database();
		if (!database->open(db::ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" + core::nativeToWide(GAMETEST_DATABASE))))
			return Guid();
		Ref<StaticGameInfo> description = database->getObjectReadOnly<StaticGameInfo>(VoxaStateFactory::StaticGameInfoGuid);
		const GameInfo* gameInfo = description ? description->getGameInfo() : nullptr;
		Guid guid;
		if (gameInfo && group < gameInfo->m_levelGroups.size() && level < gameInfo->m_levelGroups[group]->m_levelInfos.size())
			guid = gameInfo->m_levelGroups[group]->m_levelInfos[level]->m_guid;
		database->close();
		return guid;
	}

	Ref<SaveGameData> readSaveGame() const
	{
		return korvane::test::readBinary<SaveGameData>(korvane::test::readFileBytes(m_store.native("remote/Halvorn")));
	}

	//! The launcher built with this test, or another build of it (a sanitizer build) named by GAMETEST_HALVORN.
	static const char* binary()
	{
		const char* other = std::getenv("GAMETEST_HALVORN");
		return other && *other ? other : HALVORN_BINARY;
	}

	void start()
	{
		// A thread-sanitizer build of the launcher leaves out what it reports inside Mesa.
		const std::string suppressions = "suppressions=" KORVANE_TEST_DATA "/tsan.supp";
		std::vector<std::string> entries;
		bool tsanOptions = false;
		for (char** entry = environ; *entry; ++entry)
		{
			entries.push_back(*entry);
			if (entries.back().rfind("TSAN_OPTIONS=", 0) == 0)
			{
				entries.back() += ":" + suppressions;
				tsanOptions = true;
			}
		}
		if (!tsanOptions)
			entries.push_back("TSAN_OPTIONS=" + suppressions);
		entries.push_back("KORVANE_STEAM_HOME=" + m_store.native());
		entries.push_back(std::string("LD_PRELOAD=") + GAMETEST_KEY_FEED);
		entries.push_back("GAMETEST_KEY_PIPE=" + m_work.native("keys"));
		// A sanitizer build's runtime wants to come first among the libraries; the key feed comes before it.
		entries.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
		std::vector<char*> environment;
		for (std::string& entry : entries)
			environment.push_back(entry.data());
		environment.push_back(nullptr);

		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addchdir_np(&actions, m_work.native().c_str());
		posix_spawn_file_actions_addopen(&actions, 1, m_work.native("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		posix_spawn_file_actions_addopen(&actions, 2, m_work.native("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		const char* arguments[] = { binary(), nullptr };
		const int error = posix_spawn(&m_child, binary(), &actions, nullptr, const_cast<char**>(arguments), environment.data());
		posix_spawn_file_actions_destroy(&actions);
		ASSERT_EQ(0, error);
	}

	/*! Waits until the condition holds, looking again whenever a file of the work folder or the
	 * store changes; false when the child ended first or the ceiling passed.
	 */
	bool waitFor(const std::function<bool()>& condition, std::chrono::seconds ceiling)
	{
		const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
		if (watcher < 0)
			return false;
		const uint32_t changes = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO;
		inotify_add_watch(watcher, m_work.native().c_str(), changes);
		inotify_add_watch(watcher, m_store.native().c_str(), changes);
		const auto end = std::chrono::steady_clock::now() + ceiling;
		bool held = false;
		while (!(held = condition()) && std::chrono::steady_clock::now() < end && running())
		{
			// The periodic look only notices a child that ended; the files wake the wait.
			pollfd wake = { watcher, POLLIN, 0 };
			if (::poll(&wake, 1, 250) > 0)
			{
				char events[4096];
				while (::read(watcher, events, sizeof(events)) > 0)
				{
				}
			}
		}
		::close(watcher);
		return held || condition();
	}

	bool running()
	{
		int status = 0;
		if (m_child <= 0)
			return false;
		if (::waitpid(m_child, &status, WNOHANG) == m_child)
		{
			m_child = -1;
			m_earlyStatus = status;
			return false;
		}
		return true;
	}

	//! Asks the program to end as the desktop does and waits for it, the fallback; the exit code, or -1.
	int terminate()
	{
		if (m_child <= 0)
			return -1;
		::kill(m_child, SIGTERM);
		int status = 0;
		const pid_t ended = ::waitpid(m_child, &status, 0);
		m_child = -1;
		return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	std::string log() const { return readFile(m_work.native("Application.log")); }

	bool logHas(const std::string& text) const { return log().find(text) != std::string::npos; }

	std::string account() const { return readFile(m_store.native("account.txt")); }

	//! Whether the lines appear in the log in this order (others may come between).
	::testing::AssertionResult logInOrder(const std::vector<std::string>& expected) const
	{
		const std::vector<std::string> logged = lines(log());
		auto at = logged.begin();
		for (const std::string& line : expected)
		{
			at = std::find_if(at, logged.end(), [&](const std::string& l) { return l.find(line) != std::string::npos; });
			if (at == logged.end())
				return ::testing::AssertionFailure() << "\"" << line << "\" missing or out of order in:\n" << log();
			++at;
		}
		return ::testing::AssertionSuccess();
	}

	/*! How many times the front end has been entered: the front end's scene made (on entry, or by
	 * the unload state just before it) and then, by the entry itself, its post-processing's shaders.
	 * Keys pressed from then on reach the front end.
	 */
	size_t frontEndsEntered() const
	{
		size_t entered = 0;
		bool scene = false;
		for (const std::string& line : lines(log()))
		{
			if (line.find(FrontEndSceneLine) != std::string::npos)
				scene = true;
			else if (line.find(SceneLine) != std::string::npos || line.find(LevelLoadLine) != std::string::npos)
				scene = false;
			else if (scene && line.find(ShaderLine) != std::string::npos)
			{
				++entered;
				scene = false;
			}
		}
		return entered;
	}

	bool waitForFrontEnd(size_t times)
	{
		return waitFor([&] { return frontEndsEntered() >= times; }, std::chrono::seconds(60));
	}

	/*! From the front end's first screen into the first level of the group: the first key only ends
	 * the intro (and does nothing in the main menu, should the intro be over), J (Return) opens the
	 * level list at the first group, the arrows down go to the next group, and J loads its first
	 * level. Each key follows the one before by at least one of the front end's updates (the key
	 * feed's pace), so the menu movie takes them in order.
	 */
	bool chooseLevel(size_t group)
	{
		press("Escape");
		press("Return");
		for (size_t i = 0; i < group; ++i)
			press("Down");
		press("Return");
		return waitFor([&] { return logHas(LevelLoadLine); }, std::chrono::seconds(60));
	}

	/*! The sample content's first level of a group is a straight way to the goal: holding the Up
	 * arrow (forward) rolls the ball there. Played until the level has been scored, which shows
	 * the win menu in the same update, or the program shows it cannot build the level.
	 */
	bool playToTheGoal()
	{
		key("down Up");
		const bool scored =
			waitFor([&] { return !leaderboards(account())["LB_TOTAL_SCORE"].empty() || logHas(NoBlocksLine); }, std::chrono::seconds(90));
		// Released before the menu keys: they then reach the win menu one update or more after it is shown.
		key("up Up");
		return scored;
	}

	//! The win menu's third choice, "main menu", takes the player back to the front end.
	bool winMenuToFrontEnd()
	{
		press("Down");
		press("Down");
		press("Return");
		return waitForFrontEnd(2);
	}

	/*! In the front end, "Quit" (the main menu's third choice) ends the program by itself. The first
	 * key (H, which the main menu ignores) may come before the menu movie listens.
	 */
	void quitFromTheFrontEnd()
	{
		press("Escape");
		press("Down");
		press("Down");
		press("Return");
		const bool ended = waitFor([&] { return !running(); }, std::chrono::seconds(60));
		EXPECT_TRUE(ended) << "the program did not end after \"Quit\"; terminated instead\n" << log();
		if (!ended)
		{
			terminate();
			return;
		}
		EXPECT_TRUE(WIFEXITED(m_earlyStatus)) << "status " << m_earlyStatus << "; stderr:\n" << readFile(m_work.native("stderr.txt"));
		EXPECT_EQ(0, WEXITSTATUS(m_earlyStatus)) << readFile(m_work.native("stderr.txt"));
		bool userSettings = false;
		for (const auto& entry : std::filesystem::directory_iterator(m_work.native()))
		{
			const std::string name = entry.path().filename().string();
			userSettings |= name != "Application.config" && name.rfind("Application.", 0) == 0 && name.size() > 7 &&
				name.compare(name.size() - 7, 7, ".config") == 0;
		}
		EXPECT_TRUE(userSettings) << "no per-user settings written at exit";
		EXPECT_FALSE(logHas("LUA PANIC")) << log();
		EXPECT_FALSE(logHas("Unable to load scene")) << log();
		EXPECT_FALSE(logHas(NoBlocksLine)) << log();
	}

	/*! The whole run: the front end, the group's first level played to its goal, back to the front
	 * end through the win menu, and "Quit".
	 */
	void playTheGroupsFirstLevel(size_t group)
	{
		start();
		ASSERT_TRUE(waitForFrontEnd(1)) << log();
		ASSERT_TRUE(chooseLevel(group)) << log();
		ASSERT_TRUE(playToTheGoal()) << log();
		ASSERT_FALSE(logHas(NoBlocksLine)) << log();
		ASSERT_TRUE(winMenuToFrontEnd()) << log();
		quitFromTheFrontEnd();

		// One level, the chosen one, between two front ends.
		const std::string level = "\"" + core::wideToNative(levelGuid(group, 0).format()) + "\" " + LevelLoadLine;
		const std::vector<std::string> logged = lines(log());
		EXPECT_EQ(1, std::count_if(logged.begin(), logged.end(), [](const std::string& l) { return l.find(LevelLoadLine) != std::string::npos; }))
			<< log();
		EXPECT_TRUE(logInOrder({ "Initial state ready; enter main loop...", FrontEndSceneLine, level, FrontEndSceneLine }));
	}

	korvane::test::TempFolder m_work;
	korvane::test::TempFolder m_store;
	pid_t m_child = -1;
	int m_earlyStatus = 0;
	int m_keys = -1;
};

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

// A new player chooses the second group in the front end's menu (open from the start) and plays
// its first level: the run's score (the goal's 100, two flowers of 10 and the bonus gate's 5) is saved under
// "Halvorn", the group's and the game's leaderboards receive it, and the score earns its
// achievement.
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
}

}
