/*
 * Decodes little-endian fields from a stream, whatever the machine's own byte order. The typed
 * operators convert what readValue assembles and readString collects 16-bit units, both through
 * readExact, while block reads and skip go straight to the stream. No bytes are held back here, so
 * these calls can be mixed.
 */
#include "Core/Io/Reader.h"
#include "Core/Io/ReadExact.h"

#include <bit>
#include <limits>

#include "Core/Assert.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.Reader", Reader, Object)

Reader::Reader(IStream* stream)
:	m_stream(stream)
{
	KORVANE_ASSERT(stream != nullptr);
}

Reader& Reader::operator>>(bool& outValue)
{
	outValue = readValue<1>() != 0;
	return *this;
}

Reader& Reader::operator>>(int8_t& outValue)
{
	outValue = int8_t(readValue<1>());
	return *this;
}

Reader& Reader::operator>>(uint8_t& outValue)
{
	outValue = uint8_t(readValue<1>());
	return *this;
}

Reader& Reader::operator>>(int16_t& outValue)
{
	outValue = int16_t(readValue<2>());
	return *this;
}

Reader& Reader::operator>>(uint16_t& outValue)
{
	outValue = uint16_t(readValue<2>());
	return *this;
}

Reader& Reader::operator>>(int32_t& outValue)
{
	outValue = int32_t(readValue<4>());
	return *this;
}

Reader& Reader::operator>>(uint32_t& outValue)
{
	outValue = readValue<4>();
	return *this;
}

Reader& Reader::operator>>(float& outValue)
{
	// Keeps the bits, not the number: 0x3F800000 becomes 1.0.
	outValue = std::bit_cast<float>(readValue<4>());
	return *this;
}

void Reader::readString(std::wstring& outString)
{
	outString.clear();
	for (;;)
	{
		uint8_t unit[2];
		// A lone last byte is consumed and dropped; the characters before it stay.
		if (!readExact(unit, 2))
			break;
		const wchar_t ch = wchar_t(unit[0] | (unit[1] << 8));
		if (ch == 0)
			break;
		outString += ch;
	}
}

int32_t Reader::read(void* block, int32_t count)
{
	return m_stream->read(block, count);
}

int32_t Reader::read(void* block, int32_t count, int32_t elementSize)
{
	// Multiplied in 64 bits: 65536 × 65536 gives 4294967296 and is refused.
	const int64_t size = int64_t(count) * elementSize;
	if (size < 0 || size > std::numeric_limits<int32_t>::max())
		return -1;
	return m_stream->read(block, int32_t(size));
}

int32_t Reader::skip(int32_t count)
{
	return m_stream->seek(IStream::SeekCurrent, count);
}

bool Reader::readExact(uint8_t* bytes, int32_t size)
{
	return korvane::readExact(m_stream, bytes, size);
}

template <int32_t Size>
uint32_t Reader::readValue()
{
	uint8_t bytes[Size];
	if (!readExact(bytes, Size))
		return 0;
	uint32_t value = 0;
	// Starts at the last byte, the highest: 0x34, 0x12 gives 0x12, then 0x1234.
	for (int32_t i = Size - 1; i >= 0; --i)
		value = (value << 8) | bytes[i];
	return value;
}

}
