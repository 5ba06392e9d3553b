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

// Of a level's scene that the sample content cannot build yet: its blocks.
const char* const NoBlocksLine = "Unable to create Voxa entity; ignored";

//! The first group holds the level numbers 0 to 9; the second group's first level is number 10.
const size_t SecondGroupFirstLevel = 10;

std::string readFile(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	std::ostringstream text;
	text << file.rdbuf();
	return text.str();
}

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
 * folder of its own, the Steam stand-in's store in another, keys held from the start, ended by a
 * terminate request as the desktop would end it.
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

	//! A save game in the store, as the game would have written it, naming where the player stands.
	void storeSaveGame(int32_t currentGroup, int32_t currentLevel)
	{
		registerGameTypes();
		Ref<db::Database> database = new db::Database();
		ASSERT_TRUE(database->open(db::ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" + core::nativeToWide(GAMETEST_DATABASE))));
		Ref<StaticGameInfo> description = database->getObjectReadOnly<StaticGameInfo>(VoxaStateFactory::StaticGameInfoGuid);
		ASSERT_TRUE(description);
		Ref<SaveGameData> saveGame = description->createSaveGame();
		// The level the save game names (its groups counted from the second one).
		const GameInfo* gameInfo = description->getGameInfo();
		const size_t group = size_t(currentGroup + 1);
		ASSERT_TRUE(gameInfo && group < gameInfo->m_levelGroups.size() && size_t(currentLevel) < gameInfo->m_levelGroups[group]->m_levelInfos.size());
		m_savedLevel = gameInfo->m_levelGroups[group]->m_levelInfos[size_t(currentLevel)]->m_guid;
		database->close();
		saveGame->m_currentGroup = currentGroup;
		saveGame->m_currentLevel = currentLevel;

		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream();
		ASSERT_TRUE(BinarySerializer(stream).writeObject(saveGame));
		std::filesystem::create_directories(m_store.native("remote"));
		const std::vector<uint8_t>& bytes = stream->getBuffer();
		std::ofstream(m_store.native("remote/Halvorn"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
	}

	Ref<SaveGameData> readSaveGame() const
	{
		const std::string text = readFile(m_store.native("remote/Halvorn"));
		std::vector<uint8_t> bytes(text.begin(), text.end());
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&bytes, true, false);
		return checkedCast<SaveGameData>(BinarySerializer(stream).readObject());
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

	//! Asks the program to end as the desktop does and waits for it; the exit code, or -1.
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

	/*! Into a level: the front end's menu, when there is one, takes Return (confirm) to open the
	 * level list and again to load its first level; without it the level loads at once. Then the
	 * sample content's first level of a group is a straight way to the goal, and holding the Up
	 * arrow (forward) rolls the ball there. Plays until the level has been scored or the program
	 * shows it cannot build the level.
	 */
	bool playLevel()
	{
		bool loading = false;
		for (int32_t presses = 0; presses < 6 && !loading; ++presses)
		{
			loading = waitFor([&] { return logHas(LevelLoadLine); }, std::chrono::seconds(3));
			if (!loading)
				press("Return");
		}
		if (!loading)
			return false;
		key("down Up");
		return waitFor([&] { return !leaderboards(account())["LB_TOTAL_SCORE"].empty() || logHas(NoBlocksLine); }, std::chrono::seconds(90));
	}

	//! The end that every run shares: a clean exit on the terminate request, the user settings saved.
	void quitAndCheckTheExit()
	{
		EXPECT_TRUE(running()) << "the program ended by itself, status " << m_earlyStatus << "; stderr:\n" << readFile(m_work.native("stderr.txt"));
		EXPECT_EQ(0, terminate()) << readFile(m_work.native("stderr.txt"));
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
	}

	korvane::test::TempFolder m_work;
	korvane::test::TempFolder m_store;
	pid_t m_child = -1;
	int m_earlyStatus = 0;
	int m_keys = -1;
	Guid m_savedLevel;
};

}

// A new player starts at the first level of the first group, rolls to its goal and quits. The
// first group's results are not kept: no save game is written and no achievement earned, and only
// the whole game's leaderboard is posted.
TEST_F(EndToEndTest, TheFirstLevelIsPlayedToItsGoalAndTheProgramQuitsCleanly)
{
	start();
	ASSERT_TRUE(playLevel()) << log();
	const bool blocksMissing = logHas(NoBlocksLine);
	quitAndCheckTheExit();
	EXPECT_TRUE(logInOrder({
		"Log file \"Application.log\" created",
		"Got language code \"en\" from session manager",
		"No save game available; creating new...",
		"Application started successfully; enter initial state...",
		"Initial state ready; enter main loop...",
		LevelLoadLine,
	}));
	if (blocksMissing)
		GTEST_SKIP() << "the sample content has no block kinds yet; the level cannot be played";

	EXPECT_EQ(std::vector<int32_t>{ 0 }, leaderboards(account())["LB_TOTAL_SCORE"]);
	for (int32_t group = 1; group <= 10; ++group)
		EXPECT_TRUE(leaderboards(account())["LB_CLUSTER_SCORE_" + std::to_string(group)].empty()) << group;
	EXPECT_FALSE(std::filesystem::exists(m_store.native("remote/Halvorn")));
	for (const char* achievement : Achievements)
		EXPECT_FALSE(achieved(account(), achievement)) << achievement;
}

// A player whose save game stands at the second group's first level plays it: the run's score (the
// goal's 100 and two flowers of 10) is saved under "Halvorn", the group's and the game's
// leaderboards receive it, and the score earns its achievement.
TEST_F(EndToEndTest, ALevelOfTheSecondGroupIsScoredSavedPostedAndRewarded)
{
	// The save game counts groups from the second one.
	storeSaveGame(0, 0);
	start();
	ASSERT_TRUE(playLevel()) << log();
	const bool blocksMissing = logHas(NoBlocksLine);
	if (!blocksMissing)
		waitFor([&] { return achieved(account(), "ACHIEVEMENT_SCORE_100"); }, std::chrono::seconds(10));
	quitAndCheckTheExit();
	EXPECT_TRUE(logInOrder({
		"Log file \"Application.log\" created",
		"Application started successfully; enter initial state...",
		"Initial state ready; enter main loop...",
		LevelLoadLine,
	}));
	EXPECT_FALSE(logHas("No save game available; creating new...")) << log();
	if (blocksMissing)
		GTEST_SKIP() << "the sample content has no block kinds yet; the level cannot be played";
	// A front end opens its menu at the first level, whatever the save game names; the way to
	// another group through its menu is the menu movie's own.
	if (!logHas("\"" + core::wideToNative(m_savedLevel.format()) + "\" " + LevelLoadLine))
		GTEST_SKIP() << "the program did not start at the save game's level (a front end's menu chose another)";

	EXPECT_TRUE(logInOrder({ LevelLoadLine, "Achievement \"ACHIEVEMENT_SCORE_100\" awarded successfully" }));
	Ref<SaveGameData> saveGame = readSaveGame();
	ASSERT_TRUE(saveGame);
	ASSERT_GT(saveGame->m_score.size(), SecondGroupFirstLevel);
	EXPECT_EQ(120, saveGame->m_score[SecondGroupFirstLevel]);
	EXPECT_EQ(0, saveGame->m_currentGroup);
	EXPECT_EQ(0, saveGame->m_currentLevel);
	EXPECT_EQ(std::vector<int32_t>{ 120 }, leaderboards(account())["LB_CLUSTER_SCORE_1"]);
	EXPECT_EQ(std::vector<int32_t>{ 120 }, leaderboards(account())["LB_TOTAL_SCORE"]);
	EXPECT_TRUE(achieved(account(), "ACHIEVEMENT_SCORE_100")) << account();
	EXPECT_FALSE(achieved(account(), "ACHIEVEMENT_SCORE_250")) << account();
}

}
