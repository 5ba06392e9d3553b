#include "Net/Socket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace korvane::net
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.net.Socket", Socket, Object)

Socket::Socket() = default;

Socket::~Socket()
{
	close();
}

void Socket::close()
{
	if (m_handle != -1)
	{
		// Not retried on EINTR: the descriptor is gone either way on Linux.
		::close(m_handle);
		m_handle = -1;
	}
}

Socket::Wait Socket::waitReadable(int32_t timeout)
{
	if (m_handle == -1)
		return Wait::Failed;

	using Clock = std::chrono::steady_clock;
	const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout, 0));
	pollfd entry{ m_handle, POLLIN, 0 };
	for (;;)
	{
		int wait = -1;
		if (timeout >= 0)
			wait = int(std::max<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count(), 0));
		const int ready = ::poll(&entry, 1, wait);
		if (ready > 0)
			return Wait::Ready;
		if (ready == 0)
			return Wait::TimedOut;
		// A signal cuts the wait short; only the time left is waited again.
		if (errno != EINTR)
			return Wait::Failed;
	}
}

}
