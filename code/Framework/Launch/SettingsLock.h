#pragma once

#include <string>

namespace palisar
{

/*! A lock on one settings file, shared by every run of the game on the machine: an exclusive lock on
 * a lock file in the folder of the machine's locks, named after the file itself (its folder's device
 * and inode, and its name), so that runs naming the folder through different paths or links meet at
 * one lock. The system gives it back when its holder ends, however it ends. A run holds it as
 * SettingsHold says: so a run started while another one still stores reads what that one stored, and
 * its own end does not write over it with what it read before.
 */
class SettingsLock
{
public:
	//! The lock of the file at the path (absolute); not taken yet.
	explicit SettingsLock(const std::string& settingsPath);

	//! Lets go of the lock when it is held.
	~SettingsLock();

	SettingsLock(const SettingsLock&) = delete;

	SettingsLock& operator=(const SettingsLock&) = delete;

	/*! Takes the lock when no other run holds it. False when one does, or when no lock file can be
	 * made (a run then goes on without one).
	 */
	bool tryTake();

	//! Whether tryTake found the lock held by another run (not a lock file that cannot be made).
	bool heldElsewhere() const { return m_heldElsewhere; }

	bool held() const { return m_handle >= 0; }

	void release();

private:
	std::string m_lockPath;
	int m_handle = -1;
	bool m_heldElsewhere = false;
};

}
