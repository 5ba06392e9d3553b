#include "Framework/Launch/RunLog.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/Io/FileReplacement.h"
#include "Core/System/NativeString.h"
#include "Core/System/SharedMemoryNames.h"

namespace palisar
{
namespace
{

// Names an earlier run's log is kept under: the first, then "-2" to "-16" after "earlier".
constexpr int32_t KeptNames = 16;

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

//! The lock starts in the working folder take turns at; keyed by the folder itself, as SettingsLock is.
std::string folderTurnPath()
{
	struct stat info;
	const std::wstring key = ::stat(".", &info) == 0 ? korvane::core::nativeToWide(std::to_string(uint64_t(info.st_dev)) + ":" + std::to_string(uint64_t(info.st_ino)))
													  : std::wstring(L".");
	return korvane::detail::lockFolder() + "/palisar-log-" + korvane::detail::hexOf(korvane::detail::hashName(key)) + ".lock";
}

}

RunLog createRunLog()
{
	RunLog log;
	// Held for a moment only: without it a start could replace the log another has just made and not yet locked.
	const std::string turnPath = folderTurnPath();
	const int turn = korvane::detail::openLockedFile(turnPath, LOCK_EX);
	if (writtenByARun(RunLogName))
	{
		for (int32_t i = 1; i <= KeptNames && log.keptAs.empty(); ++i)
		{
			if (freeToKeepAt(keptName(i)) && ::rename(RunLogName, keptName(i).c_str()) == 0)
				log.keptAs = keptName(i);
		}
		log.earlierReplaced = log.keptAs.empty();
	}
	log.handle = korvane::createNewFile(RunLogName);
	// A new file: nobody else has it open, so the lock is had at once.
	if (log.handle >= 0)
		::flock(log.handle, LOCK_EX | LOCK_NB);
	korvane::detail::releaseLockedFile(turn, turnPath);
	return log;
}

std::wstring runLogName(int handle)
{
	char target[4096];
	const std::string link = "/proc/self/fd/" + std::to_string(handle);
	const ssize_t size = handle >= 0 ? ::readlink(link.c_str(), target, sizeof(target)) : -1;
	const std::string path = size > 0 ? std::string(target, size_t(size)) : std::string();
	const std::string deleted = " (deleted)";
	if (path.empty() || (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0))
		return korvane::core::nativeToWide(RunLogName);
	return korvane::core::nativeToWide(path.substr(path.rfind('/') + 1));
}

}
