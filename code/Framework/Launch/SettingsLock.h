#pragma once

#include <string>
#include "Core/System/FileLock.h"

namespace palisar
{

/*! The lock on one per-user settings file, which every run of the game meets at: a lock file beside
 * the settings themselves ("<file>.lock"), so that runs naming the folder through different paths or
 * links, and runs of whatever environment, find the same one. The system gives it back when its
 * holder ends, however it ends. A run holds it as SettingsHold says: so a run started while another
 * one still stores reads what that one stored, and its own end does not write over it with what it
 * read before.
 */
class SettingsLock
{
public:
	//! The lock of the file at the path (absolute); not taken yet.
	explicit SettingsLock(const std::string& settingsPath);

	SettingsLock(const SettingsLock&) = delete;

	SettingsLock& operator=(const SettingsLock&) = delete;

	//! Where the lock file of the settings at the path is.
	static std::string lockPathOf(const std::string& settingsPath);

	/*! Takes the lock when no other run holds it. False when one does, or when no lock file can be
	 * made (a run then goes on without one).
	 */
	bool tryTake() { return m_lock.tryTake(); }

	//! Whether tryTake found the lock held by another run (not a lock file that cannot be made).
	bool heldElsewhere() const { return m_lock.heldElsewhere(); }

	bool held() const { return m_lock.held(); }

	void release() { m_lock.release(); }

private:
	korvane::FileLock m_lock;
};

}
