#pragma once

#include <sys/types.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Core/FileSystemTestSupport.h"
#include "Core/Guid.h"
#include "Core/Ref.h"
#include "Shared/Data/SaveGameData.h"

namespace korvane::db
{
class Database;
}

namespace game::test
{

// The line of a level being loaded.
extern const char* const LevelLoadLine;

// Of a level's scene that the program cannot build: its blocks.
extern const char* const NoBlocksLine;

// The front end's scene, made as the front end is entered (the first time) or by the unload state
// on the way back to it.
extern const char* const FrontEndSceneLine;

std::vector<std::string> lines(const std::string& text);

//! How many times the part occurs in the text, not overlapping.
size_t occurrences(const std::string& text, const std::string& part);

/*! The leaderboards of the stand-in's account: each board's scores by user, as the account file
 * lists them ("board" lines, each followed by its "entry" lines).
 */
std::map<std::string, std::vector<int32_t>> leaderboards(const std::string& account);

bool achieved(const std::string& account, const std::string& achievement);

//! A statistic's value in the stand-in's account; empty when the account does not list it.
std::optional<float> statistic(const std::string& account, const std::string& name);

/*! One frame as the window showed it (the key feed's "shot"): its size, the program's ticks when
 * it was shown, and its pixels, three bytes a pixel, top row first.
 */
struct Frame
{
	int32_t width = 0;
	int32_t height = 0;
	uint32_t ticks = 0;
	std::vector<uint8_t> rgb;

	/*! Pixels passing the test within a rectangle of a 1280 by 720 movie stage, placed in the frame as
	 * the game places its movies: the whole height, centred across.
	 */
	int32_t count(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const std::function<bool(uint8_t, uint8_t, uint8_t)>& test) const;

	int32_t area(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
};

//! The loading movie's caption and running dot on black.
bool showsTheLoadingMovie(const Frame& frame);

//! The pause menu's choices under its heading, on the panel that dims the level.
bool showsThePauseMenu(const Frame& frame);

//! The win menu's heading, score and choices, on the panel that dims the level.
bool showsTheWinMenu(const Frame& frame);

/*! The program as a player runs it: the launcher with settings of the sample content in a folder of
 * its own (the game's folder, which also holds its declarations to the online platform), the Steam
 * stand-in's store, empty, in another, keys pressed as the log shows where the program stands, ended
 * by its own menu. A terminate request ends it only when it does not end by itself, and fails the test.
 */
class GameRunTest : public ::testing::Test
{
protected:
	void SetUp() override;

	void TearDown() override;

	//! A key event for the key feed in the program: "down Up", "up Return".
	void key(const std::string& line);

	void press(const std::string& name);

	//! The level of the game description's group, as the front end's menu numbers them.
	static korvane::Guid levelGuid(size_t group, size_t level);

	//! An asset of the sample database by its path.
	static korvane::Guid assetGuid(const std::wstring& path);

	//! The game description's menu sound for entering a menu: the game state binds it as it enters.
	static korvane::Guid menuEnterSoundGuid();

	korvane::Ref<SaveGameData> readSaveGame() const;

	//! The launcher built with this test, or another build of it (a sanitizer build) named by GAMETEST_HALVORN.
	static const char* binary();

	//! Starts the launcher over the settings file, copied into the game's folder.
	void start(const std::string& settings = GAMETEST_SETTINGS);

	/*! A copy of the sample database in the game's folder, changed by `edit`, and settings there that
	 * name it (start with m_work.native("Application.config")); false when either fails.
	 */
	bool useEditedContent(const std::function<bool(korvane::db::Database*)>& edit);

	/*! Waits until the condition holds, looking again whenever a file of the work folder or the
	 * store changes; false when the child ended first or the ceiling passed. The ceiling counts the
	 * time the machine gave the child: the wall time less the longest any of its threads waited for
	 * a processor meanwhile.
	 */
	bool waitFor(const std::function<bool()>& condition, std::chrono::seconds ceiling);

	bool running();

	//! Asks the program to end as the desktop does and waits for it, the fallback; the exit code, or -1.
	int terminate();

	std::string log() const;

	bool logHas(const std::string& text) const;

	//! The program's standard error so far.
	std::string errors() const;

	/*! Waits for the text in the log, or on standard error: a line seen on one of them is not yet
	 * on the other, nor is a line written after it; false past a generous ceiling, or once the
	 * program ended without it.
	 */
	bool waitForLog(const std::string& text);

	bool waitForErrors(const std::string& text);

	//! Waits until the log holds the text `count` times or more; how many times it holds it then.
	size_t waitForLogCount(const std::string& text, size_t count);

	std::string account() const;

	//! Whether the lines appear in the log in this order (others may come between).
	::testing::AssertionResult logInOrder(const std::vector<std::string>& expected) const;

	/*! How many times the front end has been entered: the front end's scene made (on entry, or by
	 * the unload state just before it) and then, by the entry itself, its post-processing's shaders.
	 * Keys pressed from then on reach the front end.
	 */
	size_t frontEndsEntered() const;

	bool waitForFrontEnd(size_t times);

	//! The next frame the window shows; empty when the program ended first or none came in time.
	std::optional<Frame> shoot();

	/*! Looks at every frame shown for the program's time given (its ticks, from the first frame
	 * looked at); the first that passes, or empty.
	 */
	std::optional<Frame> watchFrames(const std::function<bool(const Frame&)>& test, uint32_t milliseconds);

	//! The first frames go to the front end's menu: J opens the level list, the arrows down go to the group.
	void pressLevelChoice(size_t group);

	/*! From the front end's first screen into the first level of the group: the first key only ends
	 * the intro (and does nothing in the main menu, should the intro be over), J (Return) opens the
	 * level list at the first group, the arrows down go to the next group, and J loads its first
	 * level. Each key follows the one before by at least one of the front end's updates (the key
	 * feed's pace), so the menu movie takes them in order.
	 */
	bool chooseLevel(size_t group);

	/*! Whether the game state runs a level: its menu sounds were made after the level's scene. Not
	 * its head-up movie, which the loader makes while the loading movie still plays.
	 */
	bool levelEntered() const;

	/*! The sample content's first level of a group is a straight way to the goal: holding the Up
	 * arrow (forward) rolls the ball there. Played until the level has been scored, which shows
	 * the win menu in the same update, or the program shows it cannot build the level.
	 */
	bool playToTheGoal();

	//! Once the win menu is shown, its third choice, "main menu", takes the player back to the front end.
	bool winMenuToFrontEnd();

	/*! In the front end, "Quit" (the main menu's third choice) ends the program by itself, with exit
	 * code 0 and the per-user settings written. The first key (Escape, which the main menu ignores)
	 * may come before the menu movie listens.
	 */
	void quitFromTheFrontEnd();

	//! The program ends by itself, with exit code 0 and the per-user settings written.
	void expectToEndByItself();

	//! No script panic, no scene that could not be loaded, no level without blocks.
	void expectACleanLog() const;

	/*! The whole run: the front end, the group's first level played to its goal, back to the front
	 * end through the win menu, and "Quit".
	 */
	void playTheGroupsFirstLevel(size_t group);

	korvane::test::TempFolder m_work;
	korvane::test::TempFolder m_store;
	//! More for the launcher's environment ("NAME=value") and more libraries preloaded into it, for start.
	std::vector<std::string> m_environment;
	std::vector<std::string> m_preloads;
	//! The launcher's command line after the program, for start.
	std::vector<std::string> m_arguments;
	pid_t m_child = -1;
	int m_earlyStatus = 0;
	int m_keys = -1;
	int32_t m_shots = 0;
};

}
