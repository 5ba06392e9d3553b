#include <csignal>
#include <sys/file.h>
#include <sys/wait.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <gtest/gtest.h>
#include "Core/EnvironmentTestSupport.h"
#include "Core/System/SharedMemoryNames.h"
#include "MenuRun.h"

namespace game::test
{
namespace
{

// The second run's line while it waits for the first (its settings or the online stand-in's files).
const char* const WaitsForTheFirst = "are being stored by another run of the game; waiting until it is done";

// The first run's, once its update loop has ended with the applied settings still being written.
const char* const EndHasBegun = "Not stored yet as the run ends: ";

// The second run's lines on standard error as it waits for the first and once it goes on: each comes
// a little after the log's, so the test waits for each.
const char* const SaysItWaits = "Waiting for another run of the game to store the player's files";
const char* const SaysItGoesOn = "The other run of the game has stored the player's files; going on";

// Where a start keeps the log of a run in the same folder that still writes it.
const char* const KeptLog = "Application.earlier.log";

/*! Apply (the sound volume a step down) with the per-user settings' flush held, the quit from the
 * main menu, and the game started again while the first run still ends.
 */
class RestartTest : public MenuRunTest
{
protected:
	//! The first run with the applied settings' flush held, its quit chosen.
	void applyAndQuit()
	{
		ASSERT_NO_FATAL_FAILURE(holdFlush(userFileName() + ".new"));
		start(GAMETEST_SHIPPED_SETTINGS);
		ASSERT_NO_FATAL_FAILURE(applyAQuieterVolume());
		ASSERT_TRUE(waitFor([&] { return held(); }, std::chrono::seconds(60))) << "the applied settings were not written\n" << log();
		ASSERT_NO_FATAL_FAILURE(quitFromTheMainMenu());
	}

	std::string keptLog() const { return korvane::test::readFile(m_work.native(KeptLog)); }

	/*! The second run waits for the first; once `ready` holds, the first run's flush goes through:
	 * the first ends with 0, the applied volume on disk, and the second, in the front end, ends by its
	 * menu's quit with the volume still there.
	 */
	void expectTheApplyKept(const std::function<bool()>& ready)
	{
		const bool waits = waitFor([&] { return logHas(WaitsForTheFirst); }, std::chrono::seconds(60));
		const bool readied = waits && ready();
		release();
		ASSERT_TRUE(waits) << "the second run did not wait for the first\n" << log();
		EXPECT_TRUE(waitForErrors(SaysItWaits)) << errors();
		ASSERT_TRUE(readied) << "the first run's end is not in its kept log\n" << keptLog();
		ASSERT_TRUE(waitForTheFirstRunsEnd()) << "the first run did not end once its store went through\n" << keptLog();
		EXPECT_TRUE(waitForErrors(SaysItGoesOn)) << errors();
		EXPECT_TRUE(WIFEXITED(m_firstStatus) && WEXITSTATUS(m_firstStatus) == 0) << "status " << m_firstStatus << "\n" << firstErrors();
		EXPECT_FLOAT_EQ(0.9f, volumeOnDisk());

		ASSERT_TRUE(waitForFrontEnd(1)) << log();
		press("Escape");
		ASSERT_NO_FATAL_FAILURE(quitFromTheMainMenu());
		expectToEndByItself();
		EXPECT_FLOAT_EQ(0.9f, volumeOnDisk());
	}
};

// The game started again at once after the menu's quit, while the first run fades out, its update
// loop still going: the second run waits for the first, which stores the applied volume once the
// flush goes through and ends with 0; the second then reads it, and its own end keeps it. The first
// run's log, kept under another name by the second's start, holds the first run's end.
TEST_F(RestartTest, AStartRightAfterTheQuitWaitsAndKeepsTheApply)
{
	ASSERT_NO_FATAL_FAILURE(applyAndQuit());
	setTheFirstRunAside();
	start(GAMETEST_SHIPPED_SETTINGS);
	// The first run's loop ends while its store is held: its end is in its log before the flush goes.
	ASSERT_NO_FATAL_FAILURE(expectTheApplyKept([&] { return waitFor([&] { return keptLog().find(EndHasBegun) != std::string::npos; }, std::chrono::seconds(60)); }));
}

/*! How the second run names the first's files: as it did, through a link, or from another environment;
 * or as it did, with a link planted at the settings' lock file's name before either run starts.
 */
enum class Naming
{
	TheSameFolder,
	TheFolderThroughALink,
	AnotherEnvironment,
	ALinkAtTheLocksName
};

// The online stand-in's line while a start waits for another run's stores, and the game's when it finds no save.
const char* const StandInWaits = "Steam stand-in; files in";
const char* const NoSaveGame = "No save game available";

// A start's lines on standard error while another start in its folder has the turn to make its log,
// and once it is asked to end meanwhile.
const char* const WaitsForTheTurn = "Waiting for another run of the game starting in this folder to make its log";
const char* const EndsInTheTurnsWait = "Asked to end while waiting for another run of the game starting in this folder";

// A quit by signal while the start waits for another start in its folder, stopped as it makes its log
// (its turn held here), ends the start there, as a quit in the wait for the settings does: exit code
// 0, no log made (the other run's would have been kept aside), and nothing created or stored, neither
// the settings nor the online stand-in's files.
TEST_F(RestartTest, AQuitWhileTheStartWaitsForTheFoldersTurnEndsIt)
{
	const std::string turnPath = korvane::detail::privateLockPath(m_work.native(), "Application.log");
	ASSERT_FALSE(turnPath.empty());
	const int turn = korvane::detail::openLockedFile(turnPath, LOCK_EX | LOCK_NB);
	ASSERT_GE(turn, 0);
	start(GAMETEST_SHIPPED_SETTINGS);
	const bool waits = waitForErrors(WaitsForTheTurn);
	const int exitCode = terminate();
	korvane::detail::releaseLockedFile(turn, turnPath);
	ASSERT_TRUE(waits) << errors();
	EXPECT_EQ(0, exitCode) << errors();
	EXPECT_NE(std::string::npos, errors().find(EndsInTheTurnsWait)) << errors();
	EXPECT_FALSE(std::filesystem::exists(userFile())) << "the settings were stored\n" << errors();
	EXPECT_FALSE(std::filesystem::exists(m_work.native("Application.log"))) << log();
	EXPECT_TRUE(std::filesystem::is_empty(m_store.native())) << "the online stand-in's files were made";
}

// The first run wins the second group's first level (its result is kept: number 10, score 125) with
// the save game's flush held, and plays on; the game is started again meanwhile from another
// environment, with the shared settings only (-s), so that only the online stand-in's own lock stands
// between the runs. The second start waits for the first run's save before it reads the save game or
// removes its new file: the save lands whole, the second run finds it, and the first ends in order.
TEST_F(RestartTest, AStartWaitsForAnotherRunsSaveBeforeItReadsOrCleansIt)
{
	const std::string runtime[] = { m_work.native("runtime-first"), m_work.native("runtime-second") };
	for (const std::string& folder : runtime)
		std::filesystem::create_directory(folder);
	ASSERT_NO_FATAL_FAILURE(holdFlush(".new-Halvorn"));
	{
		const korvane::test::ScopedEnvironment environment{ { "XDG_RUNTIME_DIR", runtime[0].c_str() }, { "TMPDIR", runtime[0].c_str() } };
		start();
	}
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	ASSERT_TRUE(chooseLevel(1)) << log();
	key("down Up");
	ASSERT_TRUE(waitFor([&] { return held(); }, std::chrono::seconds(90))) << "the save game was not written\n" << log();
	ASSERT_FALSE(std::filesystem::exists(m_store.native("remote/Halvorn")));

	setTheFirstRunAside();
	m_arguments = { "-s" };
	{
		const korvane::test::ScopedEnvironment environment{ { "XDG_RUNTIME_DIR", runtime[1].c_str() }, { "TMPDIR", nullptr } };
		start();
	}
	const bool waits = waitFor([&] { return logHas(StandInWaits) && logHas(WaitsForTheFirst); }, std::chrono::seconds(60));
	const bool newFileThere = std::filesystem::exists(m_store.native("remote/.new-Halvorn"));
	release();
	ASSERT_TRUE(waits) << "the second run did not wait for the first run's save\n" << log();
	EXPECT_TRUE(newFileThere) << "the second run removed the save being flushed";
	EXPECT_TRUE(waitForErrors(SaysItWaits)) << errors();
	ASSERT_TRUE(waitFor([&] { return logHas("Initial state ready; enter main loop..."); }, std::chrono::seconds(120))) << log();
	// Said while the game started, before the line waited for.
	EXPECT_FALSE(logHas(NoSaveGame)) << log();
	EXPECT_TRUE(waitForErrors(SaysItGoesOn)) << errors();

	::kill(m_first, SIGTERM);
	ASSERT_TRUE(waitForTheFirstRunsEnd()) << keptLog();
	EXPECT_TRUE(WIFEXITED(m_firstStatus) && WEXITSTATUS(m_firstStatus) == 0) << "status " << m_firstStatus << "\n" << firstErrors();
	EXPECT_EQ(std::string::npos, keptLog().find("putting its new file in place failed")) << keptLog();
	const korvane::Ref<SaveGameData> saveGame = readSaveGame();
	ASSERT_TRUE(saveGame) << "no whole save game";
	ASSERT_GT(saveGame->m_score.size(), size_t(10));
	EXPECT_EQ(125, saveGame->m_score[10]);
	EXPECT_EQ(0, terminate());
}

/*! The game started again once the first run's update loop has ended (its window goes as the end
 * begins), naming the same folder, naming it through a link, or with another $XDG_RUNTIME_DIR and
 * $TMPDIR than the first (a run from a terminal under su or ssh beside one from the desktop).
 */
class StartOnceTheEndBeganTest : public RestartTest, public ::testing::WithParamInterface<Naming>
{
protected:
	using Variables = std::initializer_list<std::pair<const char*, const char*>>;

	//! The runs' own environment, for the next start, when the parameter wants one; none when it does not.
	void environmentFor(std::optional<korvane::test::ScopedEnvironment>& environment, const char* run)
	{
		environment.reset();
		if (GetParam() != Naming::AnotherEnvironment)
			return;
		const std::string runtime = m_work.native(std::string("runtime-") + run);
		const std::string temporary = m_work.native(std::string("temporary-") + run);
		std::filesystem::create_directory(runtime);
		std::filesystem::create_directory(temporary);
		environment.emplace(Variables{ { "XDG_RUNTIME_DIR", runtime.c_str() }, { "TMPDIR", temporary.c_str() } });
	}
};

// The second run waits for the first however it names the folder and whatever its environment: the
// same settings file, so the same lock. It says so on standard error, and when it goes on; the applied
// volume is kept, and the first run's end is in its kept log.
TEST_P(StartOnceTheEndBeganTest, AStartWaitsAndKeepsTheApply)
{
	// Both runs pass the link over, each saying so, and meet at the user's own lock; what it points to is never touched.
	const std::string lockName = m_work.native(userFileName() + ".lock");
	const std::string victim = m_work.native("victim");
	if (GetParam() == Naming::ALinkAtTheLocksName)
	{
		korvane::test::writeFile(victim, "kept");
		std::filesystem::create_symlink(victim, lockName);
	}
	std::optional<korvane::test::ScopedEnvironment> environment;
	environmentFor(environment, "first");
	ASSERT_NO_FATAL_FAILURE(applyAndQuit());
	ASSERT_TRUE(waitFor([&] { return logHas(EndHasBegun) && logHas(userFileName() + "\""); }, std::chrono::seconds(60)))
		<< "the first run did not come to its end\n" << log();
	ASSERT_LT(volumeOnDisk(), 0.0f) << "the settings were stored before the flush went through";
	setTheFirstRunAside();
	if (GetParam() == Naming::TheFolderThroughALink)
	{
		const std::string link = m_work.native("linked");
		std::filesystem::create_directory_symlink(m_work.native(), link);
		m_arguments = { link + "/Application.config" };
	}
	environmentFor(environment, "second");
	start(GAMETEST_SHIPPED_SETTINGS);
	environment.reset();
	ASSERT_NO_FATAL_FAILURE(expectTheApplyKept([] { return true; }));
	EXPECT_NE(std::string::npos, keptLog().find(EndHasBegun)) << keptLog();
	if (GetParam() == Naming::ALinkAtTheLocksName)
	{
		const std::string passedOver = "a link stands at \"" + lockName + "\", which is passed over";
		EXPECT_NE(std::string::npos, keptLog().find(passedOver)) << keptLog();
		EXPECT_TRUE(logHas(passedOver)) << log();
		EXPECT_EQ("kept", korvane::test::readFile(victim));
		EXPECT_TRUE(std::filesystem::is_symlink(lockName));
	}
}

INSTANTIATE_TEST_SUITE_P(Naming, StartOnceTheEndBeganTest,
	::testing::Values(Naming::TheSameFolder, Naming::TheFolderThroughALink, Naming::AnotherEnvironment, Naming::ALinkAtTheLocksName),
	[](const ::testing::TestParamInfo<Naming>& info) {
		switch (info.param)
		{
		case Naming::TheSameFolder:
			return "TheSameFolder";
		case Naming::TheFolderThroughALink:
			return "TheFolderThroughALink";
		case Naming::AnotherEnvironment:
			return "AnotherEnvironment";
		default:
			return "ALinkAtTheLocksName";
		}
	});

// The flush held for good: the first run's end gives the settings up, with one line for the file on
// its log, and the second run, started in the same folder meanwhile, waits for that end. The first
// run's lines, its end's included, are in its kept log, and what its standard error points to is that
// log, not the second run's.
TEST_F(RestartTest, AnEarlierRunsEndIsReadInItsKeptLog)
{
	ASSERT_NO_FATAL_FAILURE(applyAndQuit());
	ASSERT_TRUE(waitFor([&] { return logHas(EndHasBegun); }, std::chrono::seconds(60))) << "the first run did not come to its end\n" << log();
	setTheFirstRunAside();
	start(GAMETEST_SHIPPED_SETTINGS);
	ASSERT_TRUE(waitFor([&] { return logHas(WaitsForTheFirst); }, std::chrono::seconds(60))) << "the second run did not wait for the first\n" << log();
	ASSERT_TRUE(waitForTheFirstRunsEnd()) << "the first run did not end with its store held\n" << keptLog();
	EXPECT_TRUE(WIFEXITED(m_firstStatus) && WEXITSTATUS(m_firstStatus) == 0) << "status " << m_firstStatus << "\n" << firstErrors();

	const std::vector<std::string> kept = lines(keptLog());
	ASSERT_FALSE(kept.empty());
	EXPECT_EQ("Log file \"Application.log\" created", kept.front());
	const std::string failed = userFile() + "\" failed; ";
	EXPECT_EQ(1, std::count_if(kept.begin(), kept.end(), [&](const std::string& line) { return line.find(failed) != std::string::npos; })) << keptLog();
	EXPECT_EQ(std::string::npos, firstErrors().find("(see Application.log)")) << firstErrors();
	if (firstErrors().find("(see ") != std::string::npos)
	{
		EXPECT_NE(std::string::npos, firstErrors().find(std::string("(see ") + KeptLog + ")")) << firstErrors();
	}
	EXPECT_LT(volumeOnDisk(), 0.0f) << "the held store reached the disk";
	EXPECT_EQ(0, terminate());
}

}

}
