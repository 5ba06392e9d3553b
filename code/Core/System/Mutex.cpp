#include "Core/System/Mutex.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "Core/System/SharedMemoryNames.h"

namespace korvane
{
namespace
{

// Letters, digits and braces stay; anything else (the backslash) becomes "-".
std::string fileNameOf(const std::wstring& name)
{
	std::string text = "korvane-";
	for (wchar_t character : name)
	{
		const bool plain = (character >= L'a' && character <= L'z') || (character >= L'A' && character <= L'Z')
			|| (character >= L'0' && character <= L'9') || character == L'{' || character == L'}' || character == L'-';
		text += plain ? char(character) : '-';
	}
	const std::string folder = detail::lockFolder();
	return folder.empty() ? std::string() : folder + "/" + text;
}

bool lockFile(int fd, int operation)
{
	int result;
	while ((result = ::flock(fd, operation)) != 0 && errno == EINTR)
		;
	return result == 0;
}

}

Mutex::Mutex(const Guid& id)
:	m_name(L"Global\\" + id.format())
{
	// Without the user's lock folder there is no mutex: its waits answer false.
	const std::string base = fileNameOf(m_name);
	const auto openLockFile = [&base](const char* extension) {
		return base.empty() ? -1 : ::open((base + extension).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
	};
	m_lockFile = openLockFile(".lock");
	m_presenceFile = openLockFile(".presence");
	const int probeFile = openLockFile(".probe");
	if (m_lockFile >= 0 && m_presenceFile >= 0 && probeFile >= 0 && lockFile(probeFile, LOCK_EX))
	{
		// One probe at a time, so that two objects made at once cannot both find themselves
		// first while one of them turns its presence lock from exclusive to shared. The probe
		// lock is held only here, never while the mutex itself is waited for.
		m_existed = ::flock(m_presenceFile, LOCK_EX | LOCK_NB) != 0;
		lockFile(m_presenceFile, LOCK_SH);
	}
	if (probeFile >= 0)
		::close(probeFile);
}

Mutex::~Mutex()
{
	if (m_lockFile >= 0)
		::close(m_lockFile);
	if (m_presenceFile >= 0)
		::close(m_presenceFile);
}

bool Mutex::wait(int32_t timeout)
{
	if (m_lockFile < 0)
		return false;

	using Clock = std::chrono::steady_clock;
	const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout < 0 ? 0 : timeout);

	if (!m_localLock.wait(timeout))
		return false;

	if (m_depth > 0)
	{
		++m_depth;
		return true;
	}

	bool taken = false;
	if (timeout < 0)
		taken = lockFile(m_lockFile, LOCK_EX);
	else
	{
		// flock has no time-out: ask without blocking, backing off up to 10 ms between asks.
		std::chrono::microseconds pause(100);
		for (;;)
		{
			if (lockFile(m_lockFile, LOCK_EX | LOCK_NB))
			{
				taken = true;
				break;
			}
			if (errno != EWOULDBLOCK || Clock::now() >= deadline)
				break;
			std::this_thread::sleep_for(pause);
			pause = std::min(pause * 2, std::chrono::microseconds(10000));
		}
	}

	if (!taken)
	{
		m_localLock.release();
		return false;
	}
	m_depth = 1;
	return true;
}

void Mutex::release()
{
	// Only the owning thread may release: another thread finds the local lock held, or free with no
	// hold to give up, and would otherwise release a lock it does not hold.
	if (!m_localLock.wait(0))
		return;
	if (m_depth == 0)
	{
		m_localLock.release();
		return;
	}
	if (--m_depth == 0)
		lockFile(m_lockFile, LOCK_UN);
	// Once for the look above, once for the wait being released.
	m_localLock.release();
	m_localLock.release();
}

}
