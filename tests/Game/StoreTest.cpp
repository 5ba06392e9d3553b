#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <gtest/gtest.h>
#include "Core/Io/Path.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Settings/Settings.h"
#include "Core/System/NativeString.h"
#include "Core/System/OS.h"
#include "Framework/Launch/Launcher.h"
#include "Platform/Steam/SteamAccount.h"
#include "Platform/Steam/SteamStandIn.h"
#include "SlowDisk.h"

namespace game::test
{
namespace
{

using namespace korvane;
using korvane::test::readFile;

//! The second group's first level is number 10; its result is kept, so finishing it stores the save game.
const size_t StoredLevelNumber = 10;

//! What the terminate watcher says when its grace ends while a store is under way.
const char* const WaitingForTheStore = "Terminate request: a store is under way; the program ends once it is done";

//! The program over a slow disk, playing the second group's first level to its goal.
class KeptStoresTest : public SlowDiskTest
{
protected:
	/*! After a terminate request: the program ends by itself in order, with 0, the won level's score
	 * in the save game and on its leaderboard, and the per-user settings written at the end.
	 */
	void expectAnOrderlyEndWithTheWonLevelKept()
	{
		ASSERT_TRUE(waitFor([&] { return !running(); }, std::chrono::seconds(120))) << log();
		EXPECT_TRUE(WIFEXITED(m_earlyStatus) && WEXITSTATUS(m_earlyStatus) == 0) << "status " << m_earlyStatus << "\n" << errors();
		EXPECT_EQ(std::string::npos, errors().find("did not end in time")) << errors();

		const Ref<SaveGameData> saveGame = readSaveGame();
		ASSERT_TRUE(saveGame) << "no whole save game";
		ASSERT_GT(saveGame->m_score.size(), StoredLevelNumber);
		EXPECT_EQ(125, saveGame->m_score[StoredLevelNumber]);
		EXPECT_EQ(std::vector<int32_t>{ 125 }, leaderboards(account())["LB_CLUSTER_SCORE_1"]) << account();
		const std::wstring userFile = palisar::getUserSettingsPath(L"Application.config", palisar::sanitizeUserName(OS::getInstance().getCurrentUser()));
		EXPECT_TRUE(std::filesystem::is_regular_file(m_work.native(core::wideToNative(userFile)))) << "no per-user settings written at the end";
	}
};

/*! The save game's flush to disk held, as a slow disk holds it, from the moment the level's result is
 * stored until the test lets it go.
 */
class HeldSaveTest : public KeptStoresTest
{
protected:
	void SetUp() override
	{
		KeptStoresTest::SetUp();
		ASSERT_NO_FATAL_FAILURE(holdFlush(".new-Halvorn"));
	}
};


// A terminate request while the level's result is being stored does not cut the store off: the
// watcher's grace ends with the store under way and waits for it, the store completes, and the
// program then ends in order, with 0, the save game and the level's leaderboard written whole.
TEST_F(HeldSaveTest, ATerminateRequestDuringTheSaveWaitsForItAndTheProgramEndsInOrder)
{
	start();
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	ASSERT_TRUE(chooseLevel(1)) << log();
	key("down Up");
	ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(m_work.native("held")); }, std::chrono::seconds(90)))
		<< "the save game was not written; " << (running() ? "the program still runs" : "the program ended, status " + std::to_string(m_earlyStatus))
		<< "\n" << log() << "\nstandard error:\n" << errors();
	EXPECT_FALSE(std::filesystem::exists(m_store.native("remote/Halvorn")));

	::kill(m_child, SIGTERM);
	const bool waited = waitFor([&] { return errors().find(WaitingForTheStore) != std::string::npos; }, std::chrono::seconds(60));
	release();
	ASSERT_TRUE(waited) << "the program did not wait for the store; status " << m_earlyStatus << "\n" << errors();
	// The rest of the level's completion ran before the quit was taken, and the orderly end after it.
	ASSERT_NO_FATAL_FAILURE(expectAnOrderlyEndWithTheWonLevelKept());
	EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(m_store.native("remote/.new-Halvorn"))));
}

// Every flush to disk held, as a disk that stops answering holds it, from the first start's first
// store until the quit: the first start (which makes the leaderboards), the front end and the level
// rolled to its goal all go on while the flushes wait, and the main thread makes none. Once the
// disk answers again, slowly, a terminate request ends the program in order, with the run's
// statistics and score in the account, the won level in the save game and the per-user settings
// written. The gaps between frames are written out as figures; they wait on no flush.
TEST_F(KeptStoresTest, FramesGoOnWhileTheDiskIsHeldAndTheEndKeepsEveryStore)
{
	ASSERT_NO_FATAL_FAILURE(slowDisk("*"));
	const auto report = [](const char* what, std::chrono::nanoseconds gap) {
		std::cout << "longest gap between frames, " << what << ": " << std::chrono::duration_cast<std::chrono::milliseconds>(gap).count() << " ms\n";
	};
	// As it ships: the render thread draws, and the level's sounds show when the game state runs it.
	start(GAMETEST_SHIPPED_SETTINGS);
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	ASSERT_TRUE(waitFor([&] { return held(); }, std::chrono::seconds(60))) << "nothing was stored at the first start\n" << log();
	const uint64_t frontEnd = monotonicNow();
	ASSERT_TRUE(waitForFrames(10)) << "no frames while a flush is held\n" << log();
	report("front end", events().longestGapFrom(frontEnd));
	ASSERT_TRUE(chooseLevel(1)) << log();
	ASSERT_TRUE(waitFor([&] { return levelEntered(); }, std::chrono::seconds(90))) << log();
	ASSERT_TRUE(waitForFrames(10)) << log();
	const uint64_t rolling = monotonicNow();
	key("down Up");
	// Rolled to the goal: each move counts a statistic, and the goal stores the save game.
	ASSERT_TRUE(watchFrames(showsTheWinMenu, 90000)) << "the win menu was not shown\n" << log();
	key("up Up");
	ASSERT_TRUE(waitForFrames(10)) << log();
	report("rolled to the goal", events().longestGapFrom(rolling));
	EXPECT_FALSE(std::filesystem::exists(m_store.native("remote/Halvorn")));

	const uint64_t quit = monotonicNow();
	EXPECT_TRUE(events().onTheMainThread(quit).empty()) << describe(events().onTheMainThread(quit));
	::kill(m_child, SIGTERM);
	release();
	ASSERT_NO_FATAL_FAILURE(expectAnOrderlyEndWithTheWonLevelKept());
	EXPECT_GE(statistic(account(), "stat_2").value_or(0.0f), 1.0f) << "no roll counted\n" << account();
}

class NonFileStoreTest : public GameRunTest, public ::testing::WithParamInterface<korvane::test::NonFileCase>
{
};

// Every file of the player's folders that the game reads (the online platform's account and stored
// save game, the game's declarations to it, the per-user settings) may be something else than a
// plain file: each is taken as damaged, without waiting on it or reading it, and the game reaches
// its front end and quits with 0.
TEST_P(NonFileStoreTest, TheGameStillReachesItsFrontEndAndQuits)
{
	const korvane::test::NonFile kind = GetParam().kind;
	const std::string userFile =
		m_work.native(core::wideToNative(palisar::getUserSettingsPath(L"Application.config", palisar::sanitizeUserName(OS::getInstance().getCurrentUser()))));
	// The game's folder is the content's: a copy of it here, with the declarations planted beside it.
	const std::string content = m_work.native("Halvorn.compact");
	std::filesystem::copy_file(GAMETEST_DATABASE, content);
	Ref<Settings> settings = palisar::readSettings(Path(core::nativeToWide(GAMETEST_SETTINGS)));
	ASSERT_TRUE(settings);
	settings->setProperty<PropertyString>(L"Palisar.Database", L"provider=korvane.db.CompactDatabase;fileName=" + core::nativeToWide(content));
	palisar::writeSettings(settings, Path(m_work.wide("Application.config")));
	std::filesystem::remove(m_work.native("steam_app.txt"));
	ASSERT_TRUE(std::filesystem::create_directory(m_store.native("remote")));
	ASSERT_TRUE(korvane::test::plantNonFile(m_store.native("account.txt"), kind, steam::SteamAccount::MaxFileSize));
	ASSERT_TRUE(korvane::test::plantNonFile(m_store.native("remote/Halvorn"), kind, steam::MaxRemoteFileSize));
	ASSERT_TRUE(korvane::test::plantNonFile(m_work.native("steam_app.txt"), kind, steam::SteamAccount::MaxFileSize));
	ASSERT_TRUE(korvane::test::plantNonFile(userFile, kind, palisar::MaxSettingsSize));

	start(m_work.native("Application.config"));
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	quitFromTheFrontEnd();
	EXPECT_TRUE(logHas("Steam stand-in; \"" + m_store.native("account.txt") + "\" not read")) << log();
	EXPECT_TRUE(logHas("Steam stand-in; \"" + m_work.native("steam_app.txt") + "\" not read")) << log();
	EXPECT_TRUE(logHas("set aside as \"")) << log();
	EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(userFile)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NonFileStoreTest, ::testing::ValuesIn(korvane::test::NonFiles),
	[](const ::testing::TestParamInfo<korvane::test::NonFileCase>& info) {
		std::string name;
		for (const char* c = info.param.what; *c; ++c)
			name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
		return name;
	});

}

}
