#include "Database/Remote/ReplyStream.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include "Net/SocketStream.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.ReplyStream", ReplyStream, IStream)

ReplyStream::ReplyStream(net::SocketStream* stream, int32_t timeout)
:	m_stream(stream)
,	m_timeout(timeout)
{
}

ReplyStream::Wait ReplyStream::waitReadable()
{
	net::Socket* socket = m_stream ? m_stream->getSocket() : nullptr;
	if (!socket || socket->getHandle() == -1)
		return Wait::Failed;

	using Clock = std::chrono::steady_clock;
	const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(m_timeout, 0));
	pollfd entry{ socket->getHandle(), POLLIN, 0 };
	for (;;)
	{
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
		const int ready = poll(&entry, 1, int(std::max<int64_t>(left, 0)));
		if (ready > 0)
			return Wait::Ready;
		if (ready == 0)
			return Wait::TimedOut;
		// A signal cuts the wait short; only the time left is waited again.
		if (errno != EINTR)
			return Wait::Failed;
	}
}

void ReplyStream::close()
{
	m_stream = nullptr;
}

bool ReplyStream::canRead()
{
	return m_stream != nullptr;
}

bool ReplyStream::canWrite()
{
	return false;
}

bool ReplyStream::canSeek()
{
	return false;
}

int32_t ReplyStream::tell()
{
	return m_position;
}

int32_t ReplyStream::available()
{
	return m_stream ? m_stream->available() : 0;
}

int32_t ReplyStream::seek(SeekOriginType, int32_t)
{
	return -1;
}

int32_t ReplyStream::read(void* block, int32_t count)
{
	if (!m_stream)
		return -1;
	if (count <= 0)
		return 0;

	int32_t arrived = m_stream->available();
	if (arrived <= 0)
	{
		const Wait wait = waitReadable();
		if (wait == Wait::TimedOut)
			m_timedOut = true;
		if (wait != Wait::Ready)
			return -1;
		arrived = m_stream->available();
	}

	// Readable with nothing to take is the end of the connection (or an error); a read of one
	// byte returns at once then.
	const int32_t got = m_stream->read(block, std::clamp(arrived, 1, count));
	if (got <= 0)
		m_ended = true;
	else
		m_position += got;
	return got;
}

int32_t ReplyStream::write(const void*, int32_t)
{
	return -1;
}

void ReplyStream::flush()
{
}

}
