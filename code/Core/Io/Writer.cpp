/*
 * Each operator turns its value into an unsigned integer of the stored width and passes it to
 * writeValue, which splits it into bytes and gives them to the stream in one write. The operators
 * return the writer, so fields can be chained in the order they are stored.
 */
#include "Core/Io/Writer.h"

#include <bit>

#include "Core/Assert.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.Writer", Writer, Object)

Writer::Writer(IStream* stream)
:	m_stream(stream)
{
	KORVANE_ASSERT(stream != nullptr);
}

Writer& Writer::operator<<(bool value)
{
	writeValue<1>(value ? 1 : 0);
	return *this;
}

Writer& Writer::operator<<(int8_t value)
{
	writeValue<1>(uint8_t(value));
	return *this;
}

Writer& Writer::operator<<(uint8_t value)
{
	writeValue<1>(value);
	return *this;
}

Writer& Writer::operator<<(int16_t value)
{
	writeValue<2>(uint16_t(value));
	return *this;
}

Writer& Writer::operator<<(uint16_t value)
{
	writeValue<2>(value);
	return *this;
}

Writer& Writer::operator<<(int32_t value)
{
	writeValue<4>(uint32_t(value));
	return *this;
}

Writer& Writer::operator<<(uint32_t value)
{
	writeValue<4>(value);
	return *this;
}

Writer& Writer::operator<<(float value)
{
	writeValue<4>(std::bit_cast<uint32_t>(value));
	return *this;
}

void Writer::write(const void* block, int32_t count)
{
	m_stream->write(block, count);
}

template <int32_t Size>
void Writer::writeValue(uint32_t value)
{
	uint8_t bytes[Size];
	// Shifting the value rather than copying its memory fixes the order on any processor: 0x1234
	// with Size 2 becomes 34 12.
	for (int32_t i = 0; i < Size; ++i)
		bytes[i] = uint8_t(value >> (8 * i));
	m_stream->write(bytes, Size);
}

}
