#pragma once

#include <string>

namespace korvane
{

/*! An exclusive lock on what a lock file guards, which every process of the user that keeps those
 * files meets at, whatever its environment and whichever path names the folder: a link, a bind mount
 * or another spelling leads to the same lock. It is two lock files taken together: one of the user's
 * own in the user's lock folder, keyed by the guarded folder's identity, which nobody else can hold or
 * occupy; and the lock file at its place (beside the files it guards), which processes that do not
 * share that lock folder meet at. Whatever stands at the place that is no lock file of the user's (a
 * link, a folder, a pipe, a file of another user) is passed over, never followed or taken for a
 * holder: the user's own lock guards the files alone then. A lock folder where the user's own lock
 * file cannot be made (a full or read-only disk) is passed over for the next place the user's lock
 * folder may be in. The lock files are private to the user and removed as the lock is let go; the
 * system gives the lock back when its holder ends, however it ends.
 */
class FileLock
{
public:
	//! The lock at the path (absolute); not taken yet.
	explicit FileLock(std::string path);

	//! Lets go of the lock when it is held.
	~FileLock();

	FileLock(const FileLock&) = delete;

	FileLock& operator=(const FileLock&) = delete;

	/*! Takes the lock when no other holder has it. False when one does (heldElsewhere), or when no
	 * lock file at all can be made (unavailable).
	 */
	bool tryTake();

	//! Whether the last tryTake found the lock held by another.
	bool heldElsewhere() const { return m_heldElsewhere; }

	//! Whether the last tryTake could make neither lock file: the files are not guarded.
	bool unavailable() const { return m_unavailable; }

	/*! What stood at the lock's place instead of a lock file the user can take ("a folder stands at
	 * …"), from the first tryTake that met it on; empty while none did.
	 */
	const std::wstring& passedOver() const { return m_passedOver; }

	/*! What kept the user's own lock file out of a lock folder ("no lock file can be made in …
	 * (No space left on device)"), from the first tryTake that met it on; empty while none did.
	 */
	const std::wstring& ownPassedOver() const { return m_ownPassedOver; }

	bool held() const { return m_handle >= 0 || m_ownHandle >= 0; }

	//! Whether the user's own lock file is held: false when the lock file at the place guards alone.
	bool ownHeld() const { return m_ownHandle >= 0; }

	void release();

	const std::string& path() const { return m_path; }

	/*! The user's own lock file that goes with the lock at the path: the one held, else the last one
	 * tried; empty without a lock folder.
	 */
	const std::string& ownPath() const { return m_ownPath; }

private:
	std::string m_path;
	std::string m_ownPath;
	int m_handle = -1;
	int m_ownHandle = -1;
	bool m_heldElsewhere = false;
	bool m_unavailable = false;
	std::wstring m_passedOver;
	std::wstring m_ownPassedOver;
};

}
