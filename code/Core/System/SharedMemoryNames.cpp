#include "Core/System/SharedMemoryNames.h"

#include <cerrno>
#include <cstdlib>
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
	for (const char* variable : { "XDG_RUNTIME_DIR", "TMPDIR" })
	{
		const char* value = std::getenv(variable);
		if (value && *value)
			return value;
	}
	return "/tmp";
}

int openLockedFile(const std::string& path, int operation)
{
	for (int32_t attempt = 0; attempt < 16; ++attempt)
	{
		const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
		if (fd < 0)
			return -1;

		int result;
		while ((result = ::flock(fd, operation)) != 0 && errno == EINTR)
			;
		if (result != 0)
		{
			::close(fd);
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
	const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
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
	DIR* listing = ::opendir(folder.c_str());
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
