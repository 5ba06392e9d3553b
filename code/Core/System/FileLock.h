#pragma once

#include <string>

namespace korvane
{

/*! An exclusive lock on a lock file whose place is chosen by what it guards (beside the file it
 * guards, in the folder it guards), so that every process that keeps those files meets at it whatever
 * its environment and whichever path names the folder: a link, a bind mount or another spelling
 * leads to the same lock file. The file is made private to the user, never reached through a link,
 * and removed as the lock is let go. The system gives the lock back when its holder ends, however it
 * ends.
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

	/*! Takes the lock when no other holder has it. False when one does, or when no lock file can be
	 * made there (its folder is missing or not writable, something else stands at the name).
	 */
	bool tryTake();

	//! Whether the last tryTake found the lock held by another (not a lock file that cannot be made).
	bool heldElsewhere() const { return m_heldElsewhere; }

	bool held() const { return m_handle >= 0; }

	void release();

	const std::string& path() const { return m_path; }

private:
	std::string m_path;
	int m_handle = -1;
	bool m_heldElsewhere = false;
};

}
