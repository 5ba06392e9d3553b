#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include "Core/Io/IStream.h"
#include "Core/Ref.h"

namespace korvane::db
{

class RemoteConnection;

/*! A stream on the server, named by its handle. Its capabilities are asked once, when it is made;
 * reads and writes travel in requests of at most 2048 bytes, each awaiting its reply, and fail
 * (-1) when any of those requests gets no reply. Closing ends the handle on the server.
 *
 * A write that the server does not take whole (no reply, a failure status, fewer bytes than
 * offered) or a close it does not confirm marks the stream as failed, and it stops writing:
 * canWrite turns false, so that whoever flushed a buffer into it can tell.
 */
class RemoteStream : public IStream
{
	KORVANE_RTTI_CLASS;

public:
	//! With `outFailure`, a failed status exchange is described there instead of on the error log.
	RemoteStream(RemoteConnection* connection, uint32_t handle, std::wstring* outFailure = nullptr);

	~RemoteStream() override;

	//! Whether the server answered the status request made at construction.
	bool hasStatus() const { return m_hasStatus; }

	//! Whether the server failed to take bytes written, or to confirm the close of a written stream.
	bool failed() const { return m_failed.load(); }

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
	Ref<RemoteConnection> m_connection;
	uint32_t m_handle;
	bool m_hasStatus = false;
	bool m_canRead = false;
	bool m_writer = false;
	bool m_canSeek = false;
	std::atomic<bool> m_failed{ false };
};

}
