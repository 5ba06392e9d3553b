#include "Core/System/SharedMemoryNames.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <utility>
#include <vector>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::detail
{

uint64_t hashName(const std::wstring& name, uint64_t seed)
{
	uint64_t hash = seed;
	for (wchar_t character : name)
	{
		const uint32_t unit = uint32_t(character) & 0xffffu;
		for (uint32_t byte : { unit & 0xffu, unit >> 8 })
		{
			hash ^= byte;
			hash *= 0x100000001b3ull;
		}
	}
	return hash;
}

std::string hexOf(uint64_t value)
{
	static const char digits[] = "0123456789abcdef";
	std::string text(16, '0');
	for (int32_t i = 15; i >= 0; --i, value >>= 4)
		text[size_t(i)] = digits[value & 15];
	return text;
}

namespace
{

// Guards the places a test set.
std::mutex s_placesLock;
std::vector<std::string> s_places;

std::vector<std::string> lockFolderPlaces()
{
	std::lock_guard<std::mutex> lock(s_placesLock);
	return s_places.empty() ? std::vector<std::string>{ "/dev/shm", "/tmp" } : s_places;
}

/*! The user's lock folder in the place, made first when `make` says so; empty when it is not the
 * user's own and private: someone else could hold its locks.
 */
std::string userFolderIn(const std::string& place, bool make)
{
	const uid_t user = ::getuid();
	const std::string folder = place + "/korvane-" + std::to_string(uint64_t(user));
	if (make)
		::mkdir(folder.c_str(), 0700);
	struct stat info;
	if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == user && (info.st_mode & 077) == 0)
		return folder;
	return std::string();
}

std::string privateLockName(const std::string& folder, const std::string& name)
{
	struct stat info;
	const std::string key = ::stat(folder.c_str(), &info) == 0 ? hexOf(uint64_t(info.st_dev)) + "-" + hexOf(uint64_t(info.st_ino))
																: "path-" + hexOf(hashName(std::wstring(folder.begin(), folder.end())));
	return "files-" + key + "-" + hexOf(hashName(std::wstring(name.begin(), name.end()))) + ".lock";
}

//! Whether another holder has the lock file at the path; only looks, never makes or removes it.
bool heldByAnother(const std::string& path)
{
	const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return false;
	struct stat info;
	bool held = false;
	if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid())
	{
		int result;
		while ((result = ::flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR)
			;
		held = result != 0 && errno == EWOULDBLOCK;
	}
	::close(fd);
	return held;
}

}

std::string lockFolder()
{
	// Keyed by the user alone, never by the environment: a run from a desktop and one from a terminal
	// with another $XDG_RUNTIME_DIR or $TMPDIR must meet at one lock. Beside the shared-memory blocks
	// (/dev/shm), so that processes sharing a block share its locks; /tmp where there is none.
	for (const std::string& place : lockFolderPlaces())
	{
		const std::string folder = userFolderIn(place, true);
		if (!folder.empty())
			return folder;
	}
	return std::string();
}

void setLockFolderPlaces(std::vector<std::string> places)
{
	std::lock_guard<std::mutex> lock(s_placesLock);
	s_places = std::move(places);
}

std::string privateLockPath(const std::string& folder, const std::string& name)
{
	const std::string locks = lockFolder();
	return locks.empty() ? std::string() : locks + "/" + privateLockName(folder, name);
}

PrivateLock tryPrivateLock(const std::string& folder, const std::string& name)
{
	PrivateLock lock;
	const std::string lockName = privateLockName(folder, name);
	const std::vector<std::string> places = lockFolderPlaces();
	size_t taken = places.size();
	for (size_t i = 0; i < places.size() && taken == places.size(); ++i)
	{
		const std::string locks = userFolderIn(places[i], true);
		if (locks.empty())
			continue;
		const std::string path = locks + "/" + lockName;
		if (lock.path.empty())
			lock.path = path;
		lock.fd = openLockedFile(path, LOCK_EX | LOCK_NB);
		if (lock.fd >= 0)
		{
			lock.path = path;
			taken = i;
		}
		else if (errno == EWOULDBLOCK)
		{
			lock.heldElsewhere = true;
			return lock;
		}
		else
			lock.refused.emplace_back(path, errno);
	}
	if (taken == places.size())
		return lock;
	// Two runs that found different places usable (a disk full for one of them only) would each hold
	// a lock of their own: each looks at the other places after its take, so that of two takes at
	// least the later one sees the earlier.
	for (size_t i = 0; i < places.size(); ++i)
	{
		// Not made for the look: where the folder is missing, nobody holds a lock in it.
		const std::string locks = i == taken ? std::string() : userFolderIn(places[i], false);
		if (!locks.empty() && heldByAnother(locks + "/" + lockName))
		{
			releaseLockedFile(lock.fd, lock.path);
			lock.fd = -1;
			lock.heldElsewhere = true;
			break;
		}
	}
	return lock;
}

int openLockedFile(const std::string& path, int operation)
{
	if (path.empty() || path.front() != '/')
	{
		errno = ENOENT;
		return -1;
	}
	for (int32_t attempt = 0; attempt < 16; ++attempt)
	{
		// Never through a link, and never anything but a regular file: a pipe or a device planted at
		// the name is not opened for good, and no file elsewhere is made or locked in its place. A
		// file of another user is refused too: whoever made it could hold it for good.
		const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
		if (fd < 0)
			return -1;
		struct stat opened;
		const bool looked = ::fstat(fd, &opened) == 0;
		if (!looked || !S_ISREG(opened.st_mode) || opened.st_uid != ::getuid())
		{
			const int error = looked && S_ISREG(opened.st_mode) ? EPERM : EINVAL;
			::close(fd);
			errno = error;
			return -1;
		}

		int result;
		while ((result = ::flock(fd, operation)) != 0 && errno == EINTR)
			;
		if (result != 0)
		{
			// The caller learns why (EWOULDBLOCK: another holds it), whatever the close leaves in errno.
			const int error = errno;
			::close(fd);
			errno = error;
			return -1;
		}

		struct stat held;
		struct stat named;
		if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
			return fd;
		::close(fd);
	}
	return -1;
}

int holdLockFile(const std::string& path)
{
	return openLockedFile(path, LOCK_EX | LOCK_NB);
}

bool isLockHeld(const std::string& path)
{
	const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return false;

	int result;
	while ((result = ::flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR)
		;
	// Only a lock taken proves that nobody holds it; any other answer counts as held.
	const bool held = result != 0;
	if (!held)
		::unlink(path.c_str());
	::close(fd);
	return held;
}

void removeUnheldLockFiles(const std::string& prefix)
{
	const std::string folder = lockFolder();
	DIR* listing = folder.empty() ? nullptr : ::opendir(folder.c_str());
	if (!listing)
		return;
	std::vector<std::string> names;
	while (const dirent* entry = ::readdir(listing))
	{
		const std::string name = entry->d_name;
		if (name.compare(0, prefix.size(), prefix) == 0)
			names.push_back(name);
	}
	::closedir(listing);

	for (const std::string& name : names)
		isLockHeld(folder + "/" + name);
}

void releaseLockedFile(int fd, const std::string& path)
{
	if (fd < 0)
		return;
	// Removed while still locked, so that nobody finds it without holder in between.
	::unlink(path.c_str());
	::close(fd);
}

}
