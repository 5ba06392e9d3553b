#pragma once

#include <chrono>
#include <string>

namespace palisar
{

/*! A lock on one settings file, shared by every run of the game on the machine: an exclusive lock on
 * a lock file named after the file's path, in the folder of the machine's locks, which the system
 * gives back when its holder ends, however it ends. A run holds it around its reads of the file at
 * its start, and from the end of its update loop until every store it handed over is written or
 * given up: so a run started while an earlier one still stores reads what that one stored, and its
 * own end does not write over it with what it read before.
 */
class SettingsLock
{
public:
	//! The lock of the file at the path (as the system names it, absolute); not taken yet.
	explicit SettingsLock(const std::string& settingsPath);

	//! Lets go of the lock when it is held.
	~SettingsLock();

	SettingsLock(const SettingsLock&) = delete;

	SettingsLock& operator=(const SettingsLock&) = delete;

	/*! Takes the lock when no other run holds it. False when one does, or when no lock file can be
	 * made (a run then goes on without one).
	 */
	bool tryTake();

	//! Takes the lock, waiting for another run that holds it until the deadline; false as tryTake.
	bool take(std::chrono::steady_clock::time_point deadline);

	//! Whether tryTake found the lock held by another run (not a lock file that cannot be made).
	bool heldElsewhere() const { return m_heldElsewhere; }

	void release();

private:
	std::string m_lockPath;
	int m_handle = -1;
	bool m_heldElsewhere = false;
};

}
