#pragma once

#include "Core/Io/IStream.h"
#include "Core/Ref.h"
#include "Net/Socket.h"

namespace korvane::net
{

/*! A byte stream over a connected socket. Reads wait until the whole count has arrived, the peer
 * has closed or the connection fails; writes until every byte is sent. The owner may switch
 * reading and writing off and on at any time. Seeking moves no data: it only changes the count
 * that tell reports.
 */
class SocketStream : public IStream
{
	KORVANE_RTTI_CLASS;

public:
	explicit SocketStream(Socket* socket);

	//! Closes the system socket and lets go of the socket object.
	void close() override;

	bool canRead() override;

	bool canWrite() override;

	bool canSeek() override;

	//! Bytes moved so far, as seek left the count.
	int32_t tell() override;

	//! Bytes that a read would take without waiting; 0 when the query fails.
	int32_t available() override;

	//! Always answers 0.
	int32_t seek(SeekOriginType origin, int32_t offset) override;

	//! -1 without a socket; 0 once the peer or this side has closed and nothing arrived.
	int32_t read(void* block, int32_t count) override;

	//! A peer that has closed makes the write fail; it raises no signal.
	int32_t write(const void* block, int32_t count) override;

	void flush() override;

	void setReadable(bool readable) { m_readable = readable; }

	void setWritable(bool writable) { m_writable = writable; }

	Socket* getSocket() const { return m_socket; }

private:
	Ref<Socket> m_socket;
	bool m_readable = true;
	bool m_writable = true;
	int32_t m_position = 0;
};

}
