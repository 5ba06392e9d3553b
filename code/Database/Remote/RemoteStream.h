#pragma once

#include <cstdint>
#include "Core/Io/IStream.h"
#include "Core/Ref.h"

namespace korvane::db
{

class RemoteConnection;

/*! A stream on the server, named by its handle. Its capabilities are asked once, when it is made;
 * reads and writes travel in requests of at most 2048 bytes, each awaiting its reply, and fail
 * (-1) when any of those requests gets no reply. Closing ends the handle on the server.
 */
class RemoteStream : public IStream
{
	KORVANE_RTTI_CLASS;

public:
	RemoteStream(RemoteConnection* connection, uint32_t handle);

	~RemoteStream() override;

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
	bool m_canRead = false;
	bool m_canWrite = false;
	bool m_canSeek = false;
};

}
