/*
 * Implements a stream whose bytes live on the server, with capabilities fetched once in the
 * constructor and position asked anew each time. Reads and writes are cut into blocks and loop
 * until done, until the server stops giving or taking, or until a reply is missing. The connection
 * reference doubles as the open flag: close clears it, and later calls then return their failure
 * values without sending anything.
 */
#include "Database/Remote/RemoteStream.h"

#include <algorithm>
#include <cstring>
#include "Database/Remote/Messages/MsgIntResult.h"
#include "Database/Remote/Messages/MsgStatus.h"
#include "Database/Remote/Messages/StmClose.h"
#include "Database/Remote/Messages/StmGetStat.h"
#include "Database/Remote/Messages/StmRead.h"
#include "Database/Remote/Messages/StmReadResult.h"
#include "Database/Remote/Messages/StmSeek.h"
#include "Database/Remote/Messages/StmStatResult.h"
#include "Database/Remote/Messages/StmWrite.h"
#include "Database/Remote/Messages/StmWriteResult.h"
#include "Database/Remote/RemoteConnection.h"
#include "Database/Remote/RemoteStatus.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.RemoteStream", RemoteStream, IStream)

RemoteStream::RemoteStream(RemoteConnection* connection, uint32_t handle, std::wstring* outFailure)
:	m_connection(connection)
,	m_handle(handle)
{
	// Without a reply the capability flags stay false, so reads, writes and seeks return -1.
	StmGetStat request(m_handle);
	Ref<StmStatResult> result = m_connection->sendMessage<StmStatResult>(&request, outFailure);
	if (result)
	{
		m_hasStatus = true;
		m_canRead = result->getCanRead();
		m_writer = result->getCanWrite();
		m_canSeek = result->getCanSeek();
	}
}

RemoteStream::~RemoteStream()
{
	close();
}

void RemoteStream::close()
{
	// Makes a second close do nothing, which the destructor relies on after an explicit close.
	if (!m_connection)
		return;
	StmClose request(m_handle);
	const bool closed = succeeded(m_connection->sendMessage<MsgStatus>(&request));
	m_connection = nullptr;
	// The server may hold written bytes until the close: an unconfirmed one loses them.
	if (m_writer && !closed)
		m_failed = true;
}

bool RemoteStream::canRead()
{
	return m_canRead;
}

bool RemoteStream::canWrite()
{
	return m_writer && !m_failed.load();
}

bool RemoteStream::canSeek()
{
	return m_canSeek;
}

int32_t RemoteStream::tell()
{
	if (!m_canSeek || !m_connection)
		return -1;
	StmGetStat request(m_handle);
	Ref<StmStatResult> result = m_connection->sendMessage<StmStatResult>(&request);
	return result ? result->getTell() : -1;
}

int32_t RemoteStream::available()
{
	if (!m_canSeek || !m_connection)
		return 0;
	StmGetStat request(m_handle);
	Ref<StmStatResult> result = m_connection->sendMessage<StmStatResult>(&request);
	return result ? result->getAvailable() : 0;
}

int32_t RemoteStream::seek(SeekOriginType origin, int32_t offset)
{
	if (!m_canSeek || !m_connection)
		return -1;
	StmSeek request(m_handle, int32_t(origin), offset);
	Ref<MsgIntResult> result = m_connection->sendMessage<MsgIntResult>(&request);
	return result ? int32_t(result->getValue()) : -1;
}

int32_t RemoteStream::read(void* block, int32_t count)
{
	if (!m_canRead || !m_connection)
		return -1;
	if (count <= 0)
		return 0;

	uint8_t* to = static_cast<uint8_t*>(block);
	int32_t left = count;
	while (left > 0)
	{
		// With blocks of 2048 bytes, a read of 5000 asks for 2048, 2048 and then 904.
		const int32_t wanted = std::min(left, StreamBlockSize);
		StmRead request(m_handle, wanted);
		Ref<StmReadResult> result = m_connection->sendMessage<StmReadResult>(&request);
		if (!result)
			return -1;
		const int32_t n = result->getBlockSize();
		if (n <= 0)
			break;
		// More than asked for would run past the caller's buffer.
		if (n > wanted)
			return -1;
		std::memcpy(to, result->getBlock(), size_t(n));
		to += n;
		left -= n;
		// A short block ends the read without another request. If 5000 are wanted and the server
		// gives 2048 and then 1000, the result is 3048.
		if (n < StreamBlockSize)
			break;
	}
	return count - left;
}

int32_t RemoteStream::write(const void* block, int32_t count)
{
	if (!canWrite() || !m_connection)
		return -1;
	if (count <= 0)
		return 0;

	const uint8_t* from = static_cast<const uint8_t*>(block);
	int32_t left = count;
	while (left > 0)
	{
		const int32_t offered = std::min(left, StreamBlockSize);
		StmWrite request(m_handle, offered, from);
		Ref<StmWriteResult> result = m_connection->sendMessage<StmWriteResult>(&request);
		if (!result)
		{
			m_failed = true;
			return -1;
		}
		// A short count is not yet a failure, as the rest is offered again. Of 3000 bytes, 2048
		// are offered first; if 1000 are taken, the next request offers the remaining 2000.
		const int32_t n = int32_t(result->getResult());
		if (n <= 0)
			break;
		// A count above what was offered would move past the caller's bytes.
		if (n > offered)
		{
			m_failed = true;
			return -1;
		}
		from += n;
		left -= n;
	}
	if (left > 0)
		m_failed = true;
	return count - left;
}

// Nothing is buffered on this side, so there is nothing to send.
void RemoteStream::flush()
{
}

}
