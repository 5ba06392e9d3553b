#include <cerrno>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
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

static_assert(sizeof(pid_t) <= sizeof(int32_t), "process ids fit the constructor's argument");

struct ProcessWin32::Child
{
	pid_t process;
	// Becomes readable when the process ends; -1 when the system gives none.
	int processHandle;
	Pipes pipes;
	std::mutex lock{};  // guards ended and exitCode, and reaping the process once
	bool ended = false;
	int32_t exitCode = 0;
};

ProcessWin32::ProcessWin32(int32_t process, const Pipes& pipes, IStream* inputStream, IStream* outputStream)
	: m_child(new Child{ pid_t(process), openProcessHandle(pid_t(process)), pipes })
	, m_inputStream(inputStream)
	, m_outputStream(outputStream)
{
}

ProcessWin32::~ProcessWin32()
{
	// An ended child is collected so that it does not linger as a zombie.
	reap();
	closeHandle(m_child->processHandle);
	Pipes& pipes = m_child->pipes;
	closeHandle(pipes.inputRead);
	closeHandle(pipes.inputWrite);
	closeHandle(pipes.outputRead);
	closeHandle(pipes.outputWrite);
	closeHandle(pipes.errorRead);
	closeHandle(pipes.errorWrite);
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

	if (m_child->processHandle >= 0)
	{
		for (;;)
		{
			pollfd entry{ m_child->processHandle, POLLIN, 0 };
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
	std::lock_guard<std::mutex> lock(m_child->lock);
	return m_child->exitCode;
}

bool ProcessWin32::reap() const
{
	Child& child = *m_child;
	std::lock_guard<std::mutex> lock(child.lock);
	if (child.ended)
		return true;

	int status = 0;
	pid_t result;
	do
		result = waitpid(child.process, &status, WNOHANG);
	while (result < 0 && errno == EINTR);

	if (result == child.process)
	{
		child.ended = true;
		if (WIFEXITED(status))
			child.exitCode = WEXITSTATUS(status);
		else if (WIFSIGNALED(status))
			child.exitCode = 128 + WTERMSIG(status);
		return true;
	}
	if (result == 0)
		return false;

	// Not a child of ours, or collected elsewhere: the status is lost, only the end can be seen.
	child.ended = child.processHandle < 0 || handleSignalled(child.processHandle, 0);
	return child.ended;
}

}
