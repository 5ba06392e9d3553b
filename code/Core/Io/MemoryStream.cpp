/*
 * Reads and writes a caller's memory block through one shared position. Reading, writing and
 * seeking keep that position between the block's start and end, which lets the remaining room
 * bound every copy; the block never grows.
 */
#include "Core/Io/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.MemoryStream", MemoryStream, IStream)

MemoryStream::MemoryStream(void* block, int32_t size, bool readable, bool writable)
:	m_start(static_cast<uint8_t*>(block))
,	m_current(static_cast<uint8_t*>(block))
,	m_size(block ? std::max(size, 0) : 0)
,	m_readable(readable)
,	m_writable(writable)
{
}

// Nothing is released, and the stream stays usable afterwards.
void MemoryStream::close()
{
}

bool MemoryStream::canRead()
{
	return m_readable;
}

bool MemoryStream::canWrite()
{
	return m_writable;
}

bool MemoryStream::canSeek()
{
	return true;
}

int32_t MemoryStream::tell()
{
	return int32_t(m_current - m_start);
}

int32_t MemoryStream::available()
{
	return m_size - tell();
}

int32_t MemoryStream::seek(SeekOriginType origin, int32_t offset)
{
	int64_t position;
	switch (origin)
	{
	case SeekCurrent:
		position = int64_t(tell()) + offset;
		break;
	case SeekEnd:
		position = int64_t(m_size) + offset;
		break;
	case SeekSet:
		position = offset;
		break;
	default:
		return tell();
	}
	// The 64-bit sum cannot overflow before clamping: at position 4 of 10, an offset of -6 gives
	// -2, hence 0.
	m_current = m_start + std::clamp<int64_t>(position, 0, m_size);
	return tell();
}

int32_t MemoryStream::read(void* block, int32_t count)
{
	if (!m_readable || count <= 0)
		return 0;
	const int32_t n = std::min(count, available());
	if (n > 0)
	{
		std::memcpy(block, m_current, size_t(n));
		m_current += n;
	}
	return n;
}

int32_t MemoryStream::write(const void* block, int32_t count)
{
	if (!m_writable || count <= 0)
		return 0;
	// Only what fits is written: 8 bytes with 3 left stores 3 and returns 3.
	const int32_t n = std::min(count, available());
	if (n > 0)
	{
		std::memcpy(m_current, block, size_t(n));
		m_current += n;
	}
	return n;
}

void MemoryStream::flush()
{
}

}
