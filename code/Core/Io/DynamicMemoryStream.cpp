/*
 * Appends written bytes to a vector and copies them out from a separate read position, which
 * writing does not move. The constructors point m_buffer at the caller's vector or the own one, so
 * the methods use it without a null test. Closing only turns both directions off; the bytes stay
 * available through getBuffer.
 */
#include "Core/Io/DynamicMemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace korvane
{
namespace
{

constexpr int64_t c_maxSize = std::numeric_limits<int32_t>::max();

int32_t clampToInt32(int64_t value)
{
	return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), c_maxSize));
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.DynamicMemoryStream", DynamicMemoryStream, IStream)

DynamicMemoryStream::DynamicMemoryStream(std::vector<uint8_t>* buffer, bool readAllowed, bool writeAllowed)
:	m_buffer(buffer ? buffer : &m_ownBuffer)
,	m_readAllowed(readAllowed)
,	m_writeAllowed(writeAllowed)
{
}

DynamicMemoryStream::DynamicMemoryStream()
:	m_buffer(&m_ownBuffer)
,	m_readAllowed(false)
,	m_writeAllowed(true)
{
}

void DynamicMemoryStream::close()
{
	m_readAllowed = false;
	m_writeAllowed = false;
}

bool DynamicMemoryStream::canRead()
{
	return m_readAllowed;
}

bool DynamicMemoryStream::canWrite()
{
	return m_writeAllowed;
}

bool DynamicMemoryStream::canSeek()
{
	return true;
}

int32_t DynamicMemoryStream::tell()
{
	if (m_readAllowed)
		return m_readPosition;
	// Without reading, the position is the end of the vector, where the next write goes.
	if (m_writeAllowed)
		return int32_t(m_buffer->size());
	return 0;
}

int32_t DynamicMemoryStream::available()
{
	// Negative once a seek has gone past the end: 10 bytes and position 15 give -5, which read
	// passes on as its result.
	return clampToInt32(int64_t(m_buffer->size()) - m_readPosition);
}

int32_t DynamicMemoryStream::seek(SeekOriginType origin, int32_t offset)
{
	switch (origin)
	{
	case SeekCurrent:
		m_readPosition = clampToInt32(int64_t(m_readPosition) + offset);
		break;
	case SeekEnd:
		m_readPosition = clampToInt32(int64_t(m_buffer->size()) + offset);
		break;
	case SeekSet:
		m_readPosition = offset;
		break;
	default:
		break;
	}
	return m_readPosition;
}

int32_t DynamicMemoryStream::read(void* block, int32_t count)
{
	if (!m_readAllowed || count <= 0 || m_readPosition < 0)
		return 0;
	const int32_t left = available();
	if (left < 0)
		return left;
	const int32_t n = std::min(count, left);
	if (n > 0)
	{
		std::memcpy(block, m_buffer->data() + m_readPosition, size_t(n));
		m_readPosition += n;
	}
	return n;
}

int32_t DynamicMemoryStream::write(const void* block, int32_t count)
{
	if (!m_writeAllowed || count <= 0)
		return 0;

	const size_t size = m_buffer->size();
	const int64_t needed = int64_t(size) + count;
	// Keeping the size within int32_t lets tell report it without loss.
	if (needed > c_maxSize)
		return 0;
	try
	{
		// Reserving twice the need keeps many small appends from reallocating each time: a first
		// write of 10 bytes reserves 128, and growing to 200 reserves 400.
		if (size_t(needed) > m_buffer->capacity())
			m_buffer->reserve(size_t(std::min(std::max<int64_t>(2 * needed, 128), c_maxSize)));
		m_buffer->resize(size_t(needed));
	}
	catch (const std::bad_alloc&)
	{
		return 0;
	}
	std::memcpy(m_buffer->data() + size, block, size_t(count));
	return count;
}

void DynamicMemoryStream::flush()
{
}

}
