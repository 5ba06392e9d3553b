#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "GameRun.h"

namespace game::test
{
namespace
{

/*! Keys as a player types them, at the player's pace whatever the game's frame rate: after a
 * menu's choice, on a machine too loaded to draw more than a few frames a second. Each key still
 * reaches the screen that is shown, in its order, and none is lost or taken by a screen that goes.
 */
class PlayerPaceTest : public GameRunTest
{
protected:
	//! Taps (a press and its release at once), each the milliseconds given after the one before.
	void type(const std::vector<std::string>& names, int32_t milliseconds)
	{
		for (const std::string& name : names)
		{
			key("down " + name + " " + std::to_string(milliseconds));
			key("up " + name + " 0");
		}
	}

	//! Each message pump, and so each frame, made to take that much longer; 0 ends it.
	void slowDown(int32_t milliseconds) { key("slow " + std::to_string(milliseconds)); }

	size_t count(const char* line) const
	{
		const std::vector<std::string> logged = lines(log());
		return size_t(std::count_if(logged.begin(), logged.end(), [&](const std::string& l) { return l.find(line) != std::string::npos; }));
	}

	//! From the front end's first screen to the options, where Left turns the sound down a step.
	void toTheOptions()
	{
		press("Escape");
		press("Down");
		press("Return");
		press("Left");
	}

	//! The first level of the first group chosen in the front end and being loaded.
	void loadTheFirstLevel()
	{
		start();
		ASSERT_TRUE(waitForFrontEnd(1)) << log();
		ASSERT_TRUE(chooseLevel(0)) << log();
	}

	/*! Down, Down, Return a second apart on a slow game: the menu's third choice, "main menu"
	 * (a Down lost would run the second, a Return lost nothing), takes the player back to the front
	 * end, with no other level loaded; there "Quit" ends the program.
	 */
	void thirdChoiceLeadsToTheFrontEnd()
	{
		slowDown(600);
		type({ "Down", "Down", "Return" }, 1000);
		EXPECT_TRUE(waitForFrontEnd(2)) << log();
		slowDown(0);
		EXPECT_EQ(1u, count(LevelLoadLine)) << log();
		quitFromTheFrontEnd();
		expectACleanLog();
	}
};

// Apply, then Down, Down, Return 12 ms apart: the rebuilt main menu gets all three, in order, and
// "Quit" ends the program (not the level list of a group, which Return taken before a Down shows).
TEST_F(PlayerPaceTest, DownDownReturnTypedRightAfterApplyQuit)
{
	start();
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	toTheOptions();
	slowDown(150);
	type({ "Return", "Down", "Down", "Return" }, 12);
	expectToEndByItself();
	EXPECT_EQ(2u, count(FrontEndSceneLine)) << "the options were not applied once\n" << log();
	EXPECT_EQ(0u, count(LevelLoadLine)) << log();
	expectACleanLog();
}

// Apply, then Down, Return 12 ms apart open the options again (not the first group's levels); there
// Left and Return apply them a second time, and the main menu's "Quit" ends the program.
TEST_F(PlayerPaceTest, DownReturnTypedRightAfterApplyOpenTheOptionsAgain)
{
	start();
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	toTheOptions();
	slowDown(150);
	type({ "Return", "Down", "Return" }, 12);
	slowDown(0);
	press("Left");
	press("Return");
	quitFromTheFrontEnd();
	EXPECT_EQ(3u, count(FrontEndSceneLine)) << "the options were not applied twice\n" << log();
	EXPECT_EQ(0u, count(LevelLoadLine)) << log();
	expectACleanLog();
}

// Escape pressed while the level loads waits for it and opens its pause menu; there Down, Down,
// Return a second apart on a slow game run "main menu".
TEST_F(PlayerPaceTest, ThePauseMenuTakesKeysASecondApartOnASlowGame)
{
	loadTheFirstLevel();
	if (HasFatalFailure())
		return;
	press("Escape");
	ASSERT_TRUE(watchFrames(showsThePauseMenu, 60000)) << "Escape did not show the pause menu\n" << log();
	thirdChoiceLeadsToTheFrontEnd();
}

TEST_F(PlayerPaceTest, TheWinMenuTakesKeysASecondApartOnASlowGame)
{
	loadTheFirstLevel();
	if (HasFatalFailure())
		return;
	ASSERT_TRUE(playToTheGoal()) << log();
	ASSERT_TRUE(watchFrames(showsTheWinMenu, 30000)) << "the win menu was not shown\n" << log();
	thirdChoiceLeadsToTheFrontEnd();
}

}

}
