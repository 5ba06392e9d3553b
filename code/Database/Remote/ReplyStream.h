#pragma once

#include "Core/Io/IStream.h"
#include "Core/Ref.h"

namespace korvane::net
{

class SocketStream;

}

namespace korvane::db
{

/*! Reads a reply off a socket stream without ever waiting longer than the time limit for the
 * next bytes, so a peer that stops in the middle of a reply cannot hold the connection's lock.
 * A read takes only what has arrived; it fails once the limit passes with nothing new.
 */
class ReplyStream : public IStream
{
	KORVANE_RTTI_CLASS;

public:
	enum class Wait
	{
		Ready,
		TimedOut,
		Failed
	};

	ReplyStream(net::SocketStream* stream, int32_t timeout);

	//! Waits at most the time limit for the socket to become readable (data or its end).
	Wait waitReadable();

	//! Whether a read failed for want of bytes within the time limit.
	bool timedOut() const { return m_timedOut; }

	//! Whether a read met the end of the connection.
	bool ended() const { return m_ended; }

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
	int32_t m_position = 0;
	bool m_timedOut = false;
	bool m_ended = false;
};

}
