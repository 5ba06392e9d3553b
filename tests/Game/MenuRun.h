#pragma once

#include <sys/types.h>
#include <string>
#include "SlowDisk.h"

namespace game::test
{

/*! The main menu: its three choices, the third ("quit") in the third row, and nothing where the
 * options' longer rows start.
 */
bool showsTheMainMenu(const Frame& frame);

//! The options: "< sound volume …" in the first row and "display mode …" in the fourth.
bool showsTheOptions(const Frame& frame);

/*! The front end of the game as it ships, its menu driven as a player does, each key pressed once
 * the screen it is meant for is shown; and a second run of the game started while the first one
 * still ends.
 */
class MenuRunTest : public SlowDiskTest
{
protected:
	void TearDown() override;

	std::string userFile() const;

	std::string userFileName() const;

	//! The sound volume in the per-user settings; -1 while there are none.
	float volumeOnDisk() const;

	//! From the start to the options, Left (the sound volume a step down, from 100 % to 90 %) and Return (Apply).
	void applyAQuieterVolume();

	//! Once the main menu shows (its first choice chosen), its third choice: "quit".
	void quitFromTheMainMenu();

	/*! The running program becomes the first run, which goes on with its output moved to
	 * "first-stdout.txt" and "first-stderr.txt"; the next start's flushes go straight through.
	 */
	void setTheFirstRunAside();

	//! Waits for the first run to end; false when it did not in time. Its wait status then in m_firstStatus.
	bool waitForTheFirstRunsEnd();

	std::string firstErrors() const;

	pid_t m_first = -1;
	int m_firstStatus = 0;
};

}
