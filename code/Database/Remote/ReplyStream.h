#pragma once

#include <chrono>
#include "Core/Io/IStream.h"
#include "Core/Ref.h"
#include "Net/Socket.h"

namespace korvane::net
{

class SocketStream;

}

namespace korvane::db
{

/*! Reads a reply off a socket stream without ever waiting longer than the time limit for the
 * next bytes, nor past the reply's deadline in all, so a peer that stops in the middle of a
 * reply, or trickles it, cannot hold the connection's lock. A read takes only what has arrived;
 * it fails once a wait runs out, and past MaxReplySize bytes.
 */
class ReplyStream : public IStream
{
	KORVANE_RTTI_CLASS;

public:
	using Clock = std::chrono::steady_clock;

	//! No reply of the protocol comes near this; a peer must not fill memory with one.
	static constexpr int32_t MaxReplySize = 16 * 1024 * 1024;

	ReplyStream(net::SocketStream* stream, int32_t timeout, Clock::time_point deadline);

	//! Waits at most the time limit, and not past the deadline, for the socket to become readable.
	net::Socket::Wait waitReadable();

	//! Whether a read failed for want of bytes within the time limit.
	bool timedOut() const { return m_timedOut; }

	//! Whether a read failed because the deadline had passed.
	bool overran() const { return m_overran; }

	//! Whether a read met the end of the connection.
	bool ended() const { return m_ended; }

	//! Whether a read would have gone past MaxReplySize.
	bool oversized() const { return m_oversized; }

	void close() override;
	bool canRead() override;
	bool canWrite() override;
	bool canSeek() override;
	int32_t tell() override;
	int32_t available() override;
	int32_t seek(SeekOriginType origin, int32_t offset) override;
	int32_t read(void* block, int32_t count) override;
	int32_t write(const void* block, int32_t count) override;
	void flush() override;

private:
	Ref<net::SocketStream> m_stream;
	int32_t m_timeout;
	Clock::time_point m_deadline;
	int32_t m_position = 0;
	bool m_timedOut = false;
	bool m_overran = false;
	bool m_ended = false;
	bool m_oversized = false;
};

}
