/*
 * Hands out bits from a stream by holding one byte and a count of its unread bits. Bit fields are
 * assembled from single bits, while the whole-value reads drop the held remainder and go to the
 * stream directly.
 */
#include "Core/Io/BitReader.h"

#include <algorithm>

#include "Core/Assert.h"
#include "Core/Io/Reader.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.BitReader", BitReader, Object)

BitReader::BitReader(IStream* stream)
:	m_stream(stream)
{
	KORVANE_ASSERT(stream != nullptr);
}

bool BitReader::readBit()
{
	if (m_bitsLeft <= 0)
	{
		// A failed read keeps the previous byte; the format's record sizes keep callers off it.
		uint8_t next;
		if (m_stream->read(&next, 1) == 1)
			m_currentByte = next;
		m_bitsLeft = 8;
	}
	--m_bitsLeft;
	return ((m_currentByte >> m_bitsLeft) & 1) != 0;
}

uint32_t BitReader::readUnsigned(int32_t count)
{
	uint32_t value = 0;
	// A count above 32 pushes the earliest bits out, leaving the last 32.
	for (int32_t i = 0; i < count; ++i)
		value = (value << 1) | (readBit() ? 1u : 0u);
	return value;
}

int32_t BitReader::readSigned(int32_t count)
{
	const uint32_t value = readUnsigned(count);
	// A full 32-bit value already carries its sign, and the shift below needs a count from 1 to
	// 31.
	if (count <= 0 || count >= 32)
		return int32_t(value);
	const uint32_t signBit = 1u << (count - 1);
	// Four bits 1101 read as 13: 13 ^ 8 = 5, and 5 - 8 = -3.
	return int32_t((value ^ signBit) - signBit);
}

void BitReader::skip(int32_t count)
{
	if (count <= 0)
		return;

	// With 3 bits left, skipping 21 drops those 3, seeks 2 bytes and reads 2 bits.
	const int32_t fromCurrent = std::min<int32_t>(m_bitsLeft, count);
	m_bitsLeft = int8_t(m_bitsLeft - fromCurrent);
	count -= fromCurrent;

	if (count >= 8)
		m_stream->seek(IStream::SeekCurrent, count / 8);
	for (int32_t i = count % 8; i > 0; --i)
		readBit();
}

void BitReader::alignByte()
{
	// The held byte has already been taken from the stream, so the stream need not move.
	m_bitsLeft = 0;
}

uint8_t BitReader::readUInt8()
{
	alignByte();
	uint8_t value;
	Reader(m_stream) >> value;
	return value;
}

uint16_t BitReader::readUInt16()
{
	alignByte();
	uint16_t value;
	Reader(m_stream) >> value;
	return value;
}

int16_t BitReader::readInt16()
{
	alignByte();
	int16_t value;
	Reader(m_stream) >> value;
	return value;
}

uint32_t BitReader::readUInt32()
{
	alignByte();
	uint32_t value;
	Reader(m_stream) >> value;
	return value;
}

int32_t BitReader::readInt32()
{
	alignByte();
	int32_t value;
	Reader(m_stream) >> value;
	return value;
}

Ref<IStream> BitReader::getStream() const
{
	return m_stream;
}

}
