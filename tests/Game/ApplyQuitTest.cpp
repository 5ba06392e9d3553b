#include <csignal>
#include <sys/wait.h>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <gtest/gtest.h>
#include "MenuRun.h"

namespace game::test
{
namespace
{

// Written by the launcher when its orderly end did not come in time and it ended the process itself.
const char* const WatcherEndedTheRun = "Terminate request: the program did not end in time";

/*! The front end of the game as it ships, its menu driven as a player does, each key pressed once
 * the screen it is meant for is shown.
 */
class ApplyQuitTest : public MenuRunTest
{
};

// Options, Left (the sound volume a step down, from 100 % to 90 %), Return (Apply): the applied volume
// is in the per-user settings while the program still runs, and a terminate request right after that
// ends the program in order, with 0, not by the watcher's deadline, and the volume kept.
TEST_F(ApplyQuitTest, SettingsAppliedAreOnDiskAtOnceAndATerminateRequestAfterThemEndsInOrder)
{
	start(GAMETEST_SHIPPED_SETTINGS);
	ASSERT_NO_FATAL_FAILURE(applyAQuieterVolume());
	ASSERT_TRUE(waitFor([&] { return volumeOnDisk() > 0.0f && volumeOnDisk() < 1.0f; }, std::chrono::seconds(60)))
		<< "the applied volume was not written while the program ran; on disk " << volumeOnDisk() << "\n" << log();
	EXPECT_FLOAT_EQ(0.9f, volumeOnDisk());
	ASSERT_TRUE(running());

	::kill(m_child, SIGTERM);
	expectToEndByItself();
	EXPECT_EQ(std::string::npos, errors().find(WatcherEndedTheRun)) << errors();
	EXPECT_FLOAT_EQ(0.9f, volumeOnDisk());
}

// Every flush to disk slow, and the applied settings' held until the test lets it go: after Apply
// the frames go on and the menu takes the next key while the flush waits, and the main thread makes
// no flush; a terminate request then ends the program in order, with the applied volume in the
// per-user settings.
TEST_F(ApplyQuitTest, AppliedSettingsAreWrittenOffTheFrameAndKeptAtTheEnd)
{
	const std::string userName = std::filesystem::path(userFile()).filename().string();
	ASSERT_NO_FATAL_FAILURE(slowDisk(userName + ".new"));
	start(GAMETEST_SHIPPED_SETTINGS);
	ASSERT_NO_FATAL_FAILURE(applyAQuieterVolume());
	ASSERT_TRUE(waitFor([&] { return held(); }, std::chrono::seconds(60))) << "the applied settings were not written\n" << log();
	const uint64_t applied = monotonicNow();
	ASSERT_TRUE(waitForFrames(10)) << "no frames while the settings' flush is held\n" << log();
	// Apply leads back to the main menu, which takes keys while the flush waits.
	ASSERT_TRUE(watchFrames(showsTheMainMenu, 30000)) << "the main menu was not shown after Apply\n" << log();
	press("Down");
	press("Return");
	ASSERT_TRUE(watchFrames(showsTheOptions, 30000)) << "the menu took no key while the settings' flush is held\n" << log();
	std::cout << "longest gap between frames after Apply: "
			  << std::chrono::duration_cast<std::chrono::milliseconds>(events().longestGapFrom(applied)).count() << " ms\n";
	ASSERT_TRUE(running());

	const uint64_t quit = monotonicNow();
	::kill(m_child, SIGTERM);
	release();
	expectToEndByItself();
	EXPECT_EQ(std::string::npos, errors().find(WatcherEndedTheRun)) << errors();
	EXPECT_FLOAT_EQ(0.9f, volumeOnDisk());
	EXPECT_TRUE(events().onTheMainThread(quit).empty()) << describe(events().onTheMainThread(quit));
}

/*! The per-user settings' flush held for longer than the end waits, from the store at the end on, or
 * from the store of settings applied in the options (the volume a step down) on.
 */
class HeldStoreQuitTest : public ApplyQuitTest, public ::testing::WithParamInterface<bool>
{
};

// A quit from the main menu with the settings' flush held still ends the program by itself, with 0, as
// a quit by signal would: by the end's own wait for the stores, or, when the part of the end before it
// waits on that store too (the online platform's end waits for every store), by the watcher. Either way
// the log and standard error name the settings file as lost. How long the end took from the quit is
// written out as a figure.
TEST_P(HeldStoreQuitTest, AQuitFromTheMenuWaitsForTheStoreNoLongerThanAQuitBySignal)
{
	const bool applied = GetParam();
	ASSERT_NO_FATAL_FAILURE(holdFlush(userFileName() + ".new"));
	start(GAMETEST_SHIPPED_SETTINGS);
	if (applied)
	{
		ASSERT_NO_FATAL_FAILURE(applyAQuieterVolume());
		ASSERT_TRUE(waitFor([&] { return held(); }, std::chrono::seconds(60))) << "the applied settings were not written\n" << log();
	}
	else
	{
		ASSERT_TRUE(waitForFrontEnd(1)) << log();
		// The first key ends the intro; the main menu shows once it is over.
		press("Escape");
	}
	ASSERT_NO_FATAL_FAILURE(quitFromTheMainMenu());
	const auto quit = std::chrono::steady_clock::now();
	ASSERT_TRUE(waitFor([&] { return held(); }, std::chrono::seconds(60))) << "the settings were not stored at the end\n" << log();
	ASSERT_TRUE(waitFor([&] { return !running(); }, std::chrono::seconds(300))) << "the program did not end while the store was held\n" << log();
	std::cout << "end after the quit with the settings' flush held: "
			  << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quit).count() << " ms\n";

	EXPECT_TRUE(WIFEXITED(m_earlyStatus) && WEXITSTATUS(m_earlyStatus) == 0) << "status " << m_earlyStatus << "\n" << errors();
	const std::string givenUp = userFileName() + "\" failed; ";
	EXPECT_TRUE(logHas(givenUp)) << log();
	// Given up by the watcher ("is lost"), or left to the writer by the end's own wait ("may be lost").
	EXPECT_TRUE(logHas("its newest state is lost") || logHas("its newest state may be lost")) << log();
	EXPECT_NE(std::string::npos, errors().find(givenUp)) << errors();
	EXPECT_FALSE(std::filesystem::exists(userFile()));
}

INSTANTIATE_TEST_SUITE_P(From, HeldStoreQuitTest, ::testing::Bool(),
	[](const ::testing::TestParamInfo<bool>& info) { return info.param ? "TheAppliedSettingsStore" : "TheEndsStore"; });

}

}
