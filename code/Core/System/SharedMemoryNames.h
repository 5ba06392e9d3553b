#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korvane::detail
{

//! FNV-1a over the text's UTF-16 units, low byte first; the same text gives the same value in every process.
uint64_t hashName(const std::wstring& name, uint64_t seed = 0xcbf29ce484222325ull);

//! The 16 lower-case hexadecimal digits of the value.
std::string hexOf(uint64_t value);

/*! Where the lock files of names shared by the user's processes live (named mutexes, shared memory,
 * the event log's readers): the user's own private folder "korvane-<uid>" in /dev/shm, else in /tmp.
 * It depends on the user alone, never on the environment, so every run of the user finds the same
 * one. Empty when neither can be had as the user's own (the locks are then not made).
 */
std::string lockFolder();

/*! For tests: the places the user's lock folder is looked for in, in order; empty gives back the
 * system's ("/dev/shm", then "/tmp").
 */
void setLockFolderPlaces(std::vector<std::string> places);

/*! The path of a lock of the user's own, in the lock folder, for what lies in `folder` under `name`:
 * keyed by the folder's identity (device and inode), so every path that leads to the folder, a link
 * or a bind mount included, gives the same lock; a folder that cannot be looked at is keyed by its
 * path. Empty without a lock folder.
 */
std::string privateLockPath(const std::string& folder, const std::string& name);

//! What a try for a lock of the user's own found (tryPrivateLock).
struct PrivateLock
{
	//! The descriptor that holds the lock, or -1.
	int fd = -1;
	//! The lock file: the one held, else the first one tried; empty when the user has no lock folder.
	std::string path;
	//! Another process holds the lock.
	bool heldElsewhere = false;
	//! Each of the user's lock folders that took no lock file, and the lock file's path there, with the system's reason.
	std::vector<std::pair<std::string, int>> refused;
};

/*! Takes a lock of the user's own for what lies in `folder` under `name`, named as privateLockPath
 * names it, without waiting, in the first of the user's lock folders where its file can be had: one
 * that takes no file there (a full or read-only disk, a link at the name) is passed over for the next
 * place. Having it, it looks at the same name
 * in the other places, where a run that had to pass a folder over, or one that could still use a
 * folder this one passed over, may hold it; such a holder keeps it: the lock is let go again.
 */
PrivateLock tryPrivateLock(const std::string& folder, const std::string& name);

/*! Opens (making it, private to the user, when missing) the lock file at the absolute path and takes
 * the lock on it, waiting unless the operation says LOCK_NB. A link, anything but a regular file and a
 * file of another user at the path are refused. A lock file that its last user unlinked between our
 * open and our lock is not the one others find by name: then it is opened again. The descriptor, or
 * -1 with errno telling why (EWOULDBLOCK: another holds it).
 */
int openLockedFile(const std::string& path, int operation);

//! Makes the lock file and takes an exclusive lock on it without waiting; the descriptor, or -1.
int holdLockFile(const std::string& path);

/*! Whether some process holds an exclusive lock on the lock file now; a file that does not exist
 * has no holder. A file found without holder is removed.
 */
bool isLockHeld(const std::string& path);

//! Removes every lock file in the lock folder whose name starts with the prefix and that nobody holds.
void removeUnheldLockFiles(const std::string& prefix);

//! Removes the lock file, then closes the descriptor (which gives the lock back).
void releaseLockedFile(int fd, const std::string& path);

}
