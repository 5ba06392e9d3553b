#include "Framework/Launch/RunLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/Assert.h"
#include "Core/Io/FileReplacement.h"
#include "Core/System/NativeString.h"
#include "Core/System/SharedMemoryNames.h"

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

//! What a start's wait for its turn came to.
struct FolderTurn
{
	//! The lock's descriptor, or -1 when the start goes on without its turn.
	int handle = -1;
	std::string path;
	//! The run was asked to end while it waited.
	bool quit = false;
};

/*! Takes the turn of a start in the working folder: a lock of the user's own, keyed by the folder's
 * identity, which every run that writes its log there meets at whatever its environment or the path
 * it came by, and which nothing but a run of the game takes. Another run holds it for a moment only;
 * a wait for it is said on standard error (no log is open yet) and given up after `wait`, or once
 * `quit` says the run is to end. Without a lock folder that takes the lock, the start goes on without.
 */
FolderTurn takeFolderTurn(std::chrono::milliseconds wait, const std::function<bool()>& quit)
{
	using Clock = std::chrono::steady_clock;
	const Clock::time_point deadline = Clock::now() + wait;
	std::chrono::milliseconds pause(1);
	bool said = false;
	for (;;)
	{
		const korvane::detail::PrivateLock turn = korvane::detail::tryPrivateLock(".", RunLogName);
		if (!turn.heldElsewhere)
		{
			if (said)
				korvane::core::writeStandardError(L"The other run of the game starting in this folder has made its log; going on");
			return FolderTurn{ turn.fd, turn.path, false };
		}
		if (!said)
		{
			said = true;
			korvane::core::writeStandardError(L"Waiting for another run of the game starting in this folder to make its log");
		}
		if (quit && quit())
		{
			korvane::core::writeStandardError(L"Asked to end while waiting for another run of the game starting in this folder to make its log; ending");
			return FolderTurn{ -1, std::string(), true };
		}
		if (Clock::now() >= deadline)
		{
			korvane::core::writeStandardError(L"Another run of the game starting in this folder is still making its log; going on without waiting longer");
			return FolderTurn();
		}
		std::this_thread::sleep_for(pause);
		pause = std::min(pause * 2, std::chrono::milliseconds(50));
	}
}

}

RunLog createRunLog(int keptNames, std::chrono::milliseconds turnWait, const std::function<bool()>& quit)
{
	RunLog log;
	// Held for a moment only: without it a start could replace the log another has just made and not yet locked.
	const FolderTurn turn = takeFolderTurn(turnWait, quit);
	// A run that is to end makes no log: the other run's stays as it is, under its name.
	log.quitWhileWaiting = turn.quit;
	if (log.quitWhileWaiting)
		return log;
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
	korvane::detail::releaseLockedFile(turn.handle, turn.path);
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
