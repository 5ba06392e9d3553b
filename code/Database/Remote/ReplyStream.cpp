/*
 * Lets a reply be read from a socket under two limits: one for each wait and one deadline for the
 * whole reply. Each read checks size and deadline first, waits only if nothing has arrived, and
 * may return fewer bytes than asked. The flags record why a read failed, so the owner can tell the
 * causes apart.
 */
#include "Database/Remote/ReplyStream.h"

#include <algorithm>
#include "Net/SocketStream.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.ReplyStream", ReplyStream, IStream)

ReplyStream::ReplyStream(net::SocketStream* stream, int32_t timeout, Clock::time_point deadline)
:	m_stream(stream)
,	m_timeout(std::max(timeout, 0))
,	m_deadline(deadline)
{
}

net::Socket::Wait ReplyStream::waitReadable()
{
	net::Socket* socket = m_stream ? m_stream->getSocket() : nullptr;
	if (!socket)
		return net::Socket::Wait::Failed;

	const int64_t left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
	// The nearer limit takes the blame. With a timeout of 5000 ms and 1200 left, the wait lasts
	// 1200 and sets m_overran; with 8000 left it lasts 5000 and sets m_timedOut.
	const bool deadlineFirst = left < m_timeout;
	const net::Socket::Wait wait = socket->waitReadable(int32_t(std::clamp<int64_t>(left, 0, m_timeout)));
	if (wait == net::Socket::Wait::TimedOut)
	{
		if (deadlineFirst)
			m_overran = true;
		else
			m_timedOut = true;
	}
	return wait;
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
	// Subtracting from the limit avoids the overflow that adding count to the position could
	// cause.
	if (count > MaxReplySize - m_position)
	{
		m_oversized = true;
		return -1;
	}

	if (Clock::now() >= m_deadline)
	{
		m_overran = true;
		return -1;
	}

	int32_t arrived = m_stream->available();
	if (arrived <= 0)
	{
		if (waitReadable() != net::Socket::Wait::Ready)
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
