#pragma once

#include <cstdint>
#include <string>

#include "Core/Io/IStream.h"

namespace korvane
{

/*! Reads little-endian values field by field from a stream.
 *
 * A value the stream cannot deliver in full reads as 0 (false) and reading goes on; formats
 * that must notice truncation compare the stream's position or available bytes themselves.
 */
class Reader : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit Reader(IStream* stream);

	//! True when the byte is not 0.
	Reader& operator>>(bool& outValue);

	Reader& operator>>(int8_t& outValue);

	Reader& operator>>(uint8_t& outValue);

	Reader& operator>>(int16_t& outValue);

	Reader& operator>>(uint16_t& outValue);

	Reader& operator>>(int32_t& outValue);

	Reader& operator>>(uint32_t& outValue);

	Reader& operator>>(float& outValue);

	//! 16-bit units up to the first 0 unit, which is consumed; also ends where the stream does.
	void readString(std::wstring& outString);

	//! The stream's read result.
	int32_t read(void* block, int32_t count);

	//! Reads count × elementSize bytes; -1 when that size does not fit a stream count.
	int32_t read(void* block, int32_t count, int32_t elementSize);

	//! The stream's seek result.
	int32_t skip(int32_t count);

private:
	Ref<IStream> m_stream;

	//! False when the stream ended before `size` bytes arrived.
	bool readExact(uint8_t* bytes, int32_t size);

	//! The value of `Size` bytes assembled low byte first, or 0 when fewer arrived.
	template <int32_t Size>
	uint32_t readValue();
};

}
