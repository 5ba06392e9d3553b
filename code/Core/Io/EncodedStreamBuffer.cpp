/*
 * Encodes text into a byte block sized for the worst case, which later calls reuse, and writes the
 * result in one call.
 */
#include "Core/Io/EncodedStreamBuffer.h"

#include <new>

namespace korvane
{

EncodedStreamBuffer::EncodedStreamBuffer(IStream* stream, IEncoding* encoding)
:	m_stream(stream)
,	m_encoding(encoding)
{
}

int32_t EncodedStreamBuffer::write(const wchar_t* characters, int32_t count)
{
	// Every failing path of encodeAndWrite returns a negative value, so the sticky flag is set in
	// this one place.
	const int32_t result = encodeAndWrite(characters, count);
	if (result < 0)
		m_failed = true;
	return result;
}

int32_t EncodedStreamBuffer::encodeAndWrite(const wchar_t* characters, int32_t count)
{
	if (count <= 0)
		return count == 0 ? 0 : -1;
	if (!m_stream || !m_encoding)
		return -1;

	const int64_t needed = int64_t(count) * IEncoding::MaxEncodedSize;
	if (m_capacity < needed)
	{
		m_bytes.reset(new (std::nothrow) uint8_t[size_t(needed)]);
		// After a failed allocation the capacity is 0, so the next call allocates again instead of
		// using a null block.
		m_capacity = m_bytes ? needed : 0;
		if (!m_bytes)
			return -1;
	}

	const int32_t size = m_encoding->encode(characters, count, m_bytes.get());
	if (size < 0 || m_stream->write(m_bytes.get(), size) != size)
		return -1;
	return count;
}

}
