#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Core/System/ProcessWin32.h"
#include "Core/Thread/Timeout.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.ProcessWin32", ProcessWin32, IProcess)

namespace
{

// Readable once the process has ended, so a wait can sleep in poll with a timeout.
int openProcessHandle(pid_t process)
{
#ifdef SYS_pidfd_open
	return int(syscall(SYS_pidfd_open, process, 0));
#else
	return -1;
#endif
}

bool handleSignalled(int handle, int timeout)
{
	pollfd entry{ handle, POLLIN, 0 };
	return poll(&entry, 1, timeout) > 0;
}

void closeHandle(int& handle)
{
	if (handle >= 0)
		::close(handle);
	handle = -1;
}

}

ProcessWin32::ProcessWin32(pid_t process, const Pipes& pipes, IStream* inputStream, IStream* outputStream)
	: m_process(process)
	, m_processHandle(openProcessHandle(process))
	, m_pipes(pipes)
	, m_inputStream(inputStream)
	, m_outputStream(outputStream)
{
}

ProcessWin32::~ProcessWin32()
{
	// An ended child is collected so that it does not linger as a zombie.
	reap();
	closeHandle(m_processHandle);
	closeHandle(m_pipes.inputRead);
	closeHandle(m_pipes.inputWrite);
	closeHandle(m_pipes.outputRead);
	closeHandle(m_pipes.outputWrite);
	closeHandle(m_pipes.errorRead);
	closeHandle(m_pipes.errorWrite);
	m_inputStream = nullptr;
	m_outputStream = nullptr;
}

bool ProcessWin32::wait(int32_t timeout)
{
	if (reap())
		return true;
	if (timeout == 0)
		return false;

	const auto deadline = timeout > 0 ? detail::deadlineAfter(timeout) : std::chrono::steady_clock::time_point::max();
	auto remaining = [&]() -> int {
		if (timeout < 0)
			return -1;
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
		return left.count() > 0 ? int(left.count()) : 0;
	};

	if (m_processHandle >= 0)
	{
		for (;;)
		{
			pollfd entry{ m_processHandle, POLLIN, 0 };
			int result = poll(&entry, 1, remaining());
			if (result >= 0)
				return reap();
			if (errno != EINTR)
				break;
		}
	}

	// Without a process handle, look again every millisecond.
	for (;;)
	{
		if (reap())
			return true;
		if (timeout >= 0 && remaining() == 0)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
}

int32_t ProcessWin32::getExitCode() const
{
	reap();
	std::lock_guard<std::mutex> lock(m_lock);
	return m_exitCode;
}

bool ProcessWin32::reap() const
{
	std::lock_guard<std::mutex> lock(m_lock);
	if (m_ended)
		return true;

	int status = 0;
	pid_t result;
	do
		result = waitpid(m_process, &status, WNOHANG);
	while (result < 0 && errno == EINTR);

	if (result == m_process)
	{
		m_ended = true;
		if (WIFEXITED(status))
			m_exitCode = WEXITSTATUS(status);
		else if (WIFSIGNALED(status))
			m_exitCode = 128 + WTERMSIG(status);
		return true;
	}
	if (result == 0)
		return false;

	// Not a child of ours, or collected elsewhere: the status is lost, only the end can be seen.
	m_ended = m_processHandle < 0 || handleSignalled(m_processHandle, 0);
	return m_ended;
}

}
