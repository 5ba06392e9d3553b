#include "Framework/Launch/RunLog.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/Io/FileReplacement.h"
#include "Core/System/NativeString.h"

namespace palisar
{
namespace
{

std::string keptName(int32_t i)
{
	return i == 1 ? std::string("Application.earlier.log") : "Application.earlier-" + std::to_string(i) + ".log";
}

//! Whether the name is a regular file some run holds the lock of, as its log; never opens anything else.
bool writtenByARun(const std::string& name)
{
	struct stat info;
	if (::lstat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
		return false;
	const int handle = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (handle < 0)
		return false;
	int result;
	while ((result = ::flock(handle, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR)
		;
	const bool held = result != 0 && errno == EWOULDBLOCK;
	::close(handle);
	return held;
}

//! Whether a kept log may go to the name: nothing is there, or a log no run writes.
bool freeToKeepAt(const std::string& name)
{
	struct stat info;
	if (::lstat(name.c_str(), &info) != 0)
		return errno == ENOENT;
	return S_ISREG(info.st_mode) && !writtenByARun(name);
}

/*! Takes the turn of a start in the working folder: an exclusive lock on the folder itself, which
 * every run that writes its log there meets at, whatever its environment or the path it came by. The
 * folder's descriptor, or -1 when the folder cannot be locked (the start then goes on without).
 */
int takeFolderTurn()
{
	const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (folder < 0)
		return -1;
	int result;
	while ((result = ::flock(folder, LOCK_EX)) != 0 && errno == EINTR)
		;
	if (result != 0)
	{
		::close(folder);
		return -1;
	}
	return folder;
}

}

RunLog createRunLog(int keptNames)
{
	RunLog log;
	// Held for a moment only: without it a start could replace the log another has just made and not yet locked.
	const int turn = takeFolderTurn();
	if (writtenByARun(RunLogName))
	{
		// Names held by live runs or by what is not a file are passed over; the first free one ends the search.
		for (int32_t i = 1; i <= keptNames && log.keptAs.empty(); ++i)
		{
			if (freeToKeepAt(keptName(i)) && ::rename(RunLogName, keptName(i).c_str()) == 0)
				log.keptAs = keptName(i);
		}
		log.earlierKeptItsName = log.keptAs.empty();
	}
	if (!log.earlierKeptItsName)
		log.handle = korvane::createNewFile(RunLogName);
	// A new file: nobody else has it open, so the lock is had at once.
	if (log.handle >= 0)
		::flock(log.handle, LOCK_EX | LOCK_NB);
	if (turn >= 0)
		::close(turn);
	return log;
}

std::wstring runLogName(int handle)
{
	char target[4096];
	const std::string link = "/proc/self/fd/" + std::to_string(handle);
	const ssize_t size = handle >= 0 ? ::readlink(link.c_str(), target, sizeof(target)) : -1;
	const std::string path = size > 0 ? std::string(target, size_t(size)) : std::string();
	if (path.empty())
		return korvane::core::nativeToWide(RunLogName);
	return korvane::core::nativeToWide(path.substr(path.rfind('/') + 1));
}

}
