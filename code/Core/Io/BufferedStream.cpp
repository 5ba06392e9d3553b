/*
 * Gathers small reads and writes into blocks, so that the inner stream sees fewer and larger
 * calls. Both directions share the inner stream's single position, so the order of calls matters:
 * a read sends pending bytes first, and a write over a seekable stream first moves back over what
 * was read ahead. Once closed, the object holds no stream and its methods return false, zero or
 * -1.
 */
#include "Core/Io/BufferedStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvane
{
namespace
{

// Positions are added up in 64 bits and cut to the int32_t range here, so a sum that is too large
// saturates instead of wrapping.
int32_t clampToInt32(int64_t value)
{
	return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.BufferedStream", BufferedStream, IStream)

BufferedStream::BufferedStream(IStream* stream)
:	m_stream(stream)
{
	// A block exists only for a direction the stream supports; read and write take a missing one
	// as a reason to return 0.
	if (m_stream && m_stream->canRead())
		m_readBuffer.reset(new uint8_t[BufferSize]);
	if (m_stream && m_stream->canWrite())
		m_writeBuffer.reset(new uint8_t[BufferSize]);
}

BufferedStream::~BufferedStream()
{
	// Dropping a writer must not lose what it was given.
	if (m_stream && m_writeFill > 0)
		flush();
}

void BufferedStream::close()
{
	if (m_stream)
	{
		flush();
		m_stream->close();
		m_stream = nullptr;
	}
}

bool BufferedStream::canRead()
{
	return m_stream && m_stream->canRead();
}

bool BufferedStream::canWrite()
{
	return m_stream && m_stream->canWrite();
}

bool BufferedStream::canSeek()
{
	return m_stream && m_stream->canSeek();
}

int32_t BufferedStream::tell()
{
	if (!m_stream)
		return 0;
	// The inner stream is ahead by the unread buffered bytes and behind by the pending ones.
	return clampToInt32(int64_t(m_stream->tell()) - readLeft() + m_writeFill);
}

int32_t BufferedStream::available()
{
	if (!m_stream)
		return 0;
	if (m_stream->canRead())
	{
		// Pending bytes go out first because the inner stream counts from its own position, which
		// they have yet to move.
		writePending();
		return clampToInt32(int64_t(m_stream->available()) + readLeft());
	}
	return m_stream->available();
}

int32_t BufferedStream::seek(SeekOriginType origin, int32_t offset)
{
	if (!m_stream)
		return -1;

	writePending();

	if (!m_stream->canRead())
		return m_stream->seek(origin, offset);

	int64_t displacement;
	switch (origin)
	{
	case SeekEnd:
		m_readPosition = m_readFill = 0;
		return m_stream->seek(SeekEnd, offset);
	case SeekCurrent:
		displacement = offset;
		break;
	case SeekSet:
		// With 4096 bytes buffered from offset 0 and 100 consumed, a seek to 150 gives 50 and
		// stays in the buffer; a seek to 5000 gives 4900, of which 3996 are already behind the
		// inner stream, so it moves by 904.
		displacement = int64_t(offset) - tell();
		break;
	default:
		return -1;
	}

	if (displacement == 0)
		return tell();

	const int32_t left = readLeft();
	if (displacement > 0 && displacement < left)
	{
		m_readPosition += int32_t(displacement);
		return tell();
	}
	if (displacement >= left)
	{
		m_readPosition = m_readFill = 0;
		return m_stream->seek(SeekCurrent, clampToInt32(displacement - left));
	}

	// Going backwards drops the buffer. The target is worked out before that, since tell depends
	// on the unread count.
	const int32_t target = clampToInt32(tell() + displacement);
	m_readPosition = m_readFill = 0;
	return m_stream->seek(SeekSet, target);
}

int32_t BufferedStream::read(void* block, int32_t count)
{
	if (!m_stream || !m_readBuffer || count <= 0)
		return 0;

	if (m_writeFill > 0 && !writePending())
		return -1;

	uint8_t* out = static_cast<uint8_t*>(block);

	if (count > BufferSize)
	{
		// Large requests bypass the buffer so that no byte is copied twice.
		const int32_t copied = readLeft();
		if (copied > 0)
		{
			std::memcpy(out, m_readBuffer.get() + m_readPosition, size_t(copied));
			m_readPosition = m_readFill = 0;
		}
		const int32_t n = m_stream->read(out + copied, count - copied);
		if (n < 0)
			return copied > 0 ? copied : -1;
		return copied + n;
	}

	int32_t delivered = 0;
	while (delivered < count)
	{
		if (m_readPosition >= m_readFill)
		{
			const int32_t n = m_stream->read(m_readBuffer.get(), BufferSize);
			if (n <= 0)
			{
				// An error after some bytes were delivered returns those bytes; -1 is returned
				// only when there are none.
				m_readPosition = m_readFill = 0;
				if (n < 0 && delivered == 0)
					return -1;
				break;
			}
			m_readPosition = 0;
			m_readFill = n;
		}
		const int32_t piece = std::min(readLeft(), count - delivered);
		std::memcpy(out + delivered, m_readBuffer.get() + m_readPosition, size_t(piece));
		m_readPosition += piece;
		delivered += piece;
	}
	return delivered;
}

int32_t BufferedStream::write(const void* block, int32_t count)
{
	if (!m_stream || !m_writeBuffer || count <= 0)
		return 0;

	giveBackUnread();

	if (count >= BufferSize)
	{
		// Earlier small writes must reach the stream before this block, or the bytes would change
		// order.
		if (!writePending())
			return 0;
		return m_stream->write(block, count);
	}

	const uint8_t* in = static_cast<const uint8_t*>(block);
	int32_t taken = 0;
	while (taken < count)
	{
		// The buffer is emptied whenever it fills, so there is room here and the loop advances.
		// With 4000 bytes pending, a write of 200 adds 96, sends 4096 and keeps 104.
		const int32_t piece = std::min(count - taken, BufferSize - m_writeFill);
		std::memcpy(m_writeBuffer.get() + m_writeFill, in + taken, size_t(piece));
		m_writeFill += piece;
		taken += piece;
		// A failing inner stream must show in this call's result, not vanish.
		if (m_writeFill >= BufferSize && !writePending())
			return 0;
	}
	return count;
}

void BufferedStream::flush()
{
	if (!m_stream)
		return;
	writePending();
	m_stream->flush();
}

bool BufferedStream::writePending()
{
	if (m_writeFill <= 0)
		return true;
	const int32_t fill = m_writeFill;
	// Cleared before the write, so bytes the stream does not take are not sent again by a later
	// call.
	m_writeFill = 0;
	return m_stream->write(m_writeBuffer.get(), fill) == fill;
}

void BufferedStream::giveBackUnread()
{
	// Without seeking (a socket), reading and writing are separate directions: keep what was read.
	if (readLeft() <= 0 || !m_stream->canSeek())
		return;
	const int32_t left = readLeft();
	// After 100 of 4096 buffered bytes were consumed, the inner stream moves back by 3996, to
	// where the reader stands.
	m_readPosition = m_readFill = 0;
	if (left > 0)
		m_stream->seek(SeekCurrent, -left);
}

}
