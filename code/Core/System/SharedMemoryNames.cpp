#include "Core/System/SharedMemoryNames.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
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

std::string lockFolder()
{
	// Keyed by the user alone, never by the environment: a run from a desktop and one from a terminal
	// with another $XDG_RUNTIME_DIR or $TMPDIR must meet at one lock. Beside the shared-memory blocks
	// (/dev/shm), so that processes sharing a block share its locks; /tmp where there is none. A folder
	// of that name that is not the user's own and private is not used: someone else could hold its locks.
	const uid_t user = ::getuid();
	for (const char* base : { "/dev/shm", "/tmp" })
	{
		const std::string folder = std::string(base) + "/korvane-" + std::to_string(uint64_t(user));
		::mkdir(folder.c_str(), 0700);
		struct stat info;
		if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == user && (info.st_mode & 077) == 0)
			return folder;
	}
	return std::string();
}

std::string privateLockPath(const std::string& folder, const std::string& name)
{
	const std::string locks = lockFolder();
	if (locks.empty())
		return std::string();
	struct stat info;
	const std::string key = ::stat(folder.c_str(), &info) == 0 ? hexOf(uint64_t(info.st_dev)) + "-" + hexOf(uint64_t(info.st_ino))
																: "path-" + hexOf(hashName(std::wstring(folder.begin(), folder.end())));
	return locks + "/files-" + key + "-" + hexOf(hashName(std::wstring(name.begin(), name.end()))) + ".lock";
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
