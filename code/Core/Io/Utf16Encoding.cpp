/*
 * Converts between wide characters and UTF-16 bytes. Decoding yields one unit per call, so a
 * surrogate pair takes two calls and is not joined.
 */
#include "Core/Io/Utf16Encoding.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.Utf16Encoding", Utf16Encoding, IEncoding)

int32_t Utf16Encoding::decode(const uint8_t* bytes, int32_t count, wchar_t& outCharacter) const
{
	if (count < 2)
		return 0;
	outCharacter = wchar_t(uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8));
	return 2;
}

int32_t Utf16Encoding::encode(const wchar_t* characters, int32_t count, uint8_t* outBytes) const
{
	if (count <= 0)
		return 0;
	// The caller provides the room: two bytes per element, four for one above 0xFFFF.
	uint8_t* out = outBytes;
	for (int32_t i = 0; i < count; ++i)
	{
		uint32_t c = uint32_t(characters[i]);
		if (c > 0x10FFFF)
			c = 0xFFFD;
		else if (c > 0xFFFF)
		{
			// A code point in a wide element travels as its surrogate pair.
			const uint32_t v = c - 0x10000;
			// U+1F600 gives v = 0xF600, so the units 0xD83D and 0xDE00.
			const uint32_t high = 0xD800 + (v >> 10);
			*out++ = uint8_t(high & 0xFF);
			*out++ = uint8_t(high >> 8);
			c = 0xDC00 + (v & 0x3FF);
		}
		*out++ = uint8_t(c & 0xFF);
		*out++ = uint8_t(c >> 8);
	}
	return int32_t(out - outBytes);
}

}
