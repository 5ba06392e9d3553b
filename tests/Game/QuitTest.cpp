#include <csignal>
#include <sys/wait.h>
#include <chrono>
#include <string>
#include <gtest/gtest.h>
#include "GameRun.h"

namespace game::test
{
namespace
{

// Written by the launcher when its orderly end did not come in time and it ended the process itself.
const char* const EndedByTheWatchdog = "Terminate request: the program did not end in time";

// What a sanitizer build writes when it finds a fault.
const char* const SanitizerReports[] = { "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:" };

using QuitTest = GameRunTest;

}

// The game as it ships (render thread, sound) inside First Roll, the first level of the first group:
// a terminate request as the desktop sends it ends the program through its orderly end, with 0 and
// the per-user settings written. The level's entities go before the servers whose objects they hold
// (the ball's rolling sound keeps a channel of the sound system), so a sanitizer build of the
// launcher (GAMETEST_HALVORN) reports nothing.
TEST_F(QuitTest, ATerminateRequestInsideALevelEndsTheShippedGameInOrder)
{
	start(GAMETEST_SHIPPED_SETTINGS);
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	pressLevelChoice(0);
	ASSERT_TRUE(waitFor([&] { return levelEntered(); }, std::chrono::seconds(90))) << log();
	// The level runs: its frames are drawn and the ball has taken its channel.
	ASSERT_TRUE(shoot()) << log();
	ASSERT_TRUE(running());

	::kill(m_child, SIGTERM);
	expectToEndByItself();
	const std::string written = errors();
	EXPECT_EQ(std::string::npos, written.find(EndedByTheWatchdog)) << written;
	for (const char* report : SanitizerReports)
		EXPECT_EQ(std::string::npos, written.find(report)) << written;
}

}
