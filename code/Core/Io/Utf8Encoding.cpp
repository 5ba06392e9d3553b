#include "Core/Io/Utf8Encoding.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.Utf8Encoding", Utf8Encoding, IEncoding)

int32_t Utf8Encoding::decode(const uint8_t* bytes, int32_t count, wchar_t& outCharacter) const
{
	if (count < 1)
		return 0;

	const uint32_t b0 = bytes[0];
	if ((b0 & 0xE0) == 0xC0)
	{
		if (count < 2)
			return 0;
		outCharacter = wchar_t(((b0 & 0x1F) << 6) | (bytes[1] & 0x3F));
		return 2;
	}
	if ((b0 & 0xF0) == 0xE0)
	{
		if (count < 3)
			return 0;
		outCharacter = wchar_t(((b0 << 12) & 0xFFFF) | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F));
		return 3;
	}
	outCharacter = wchar_t(b0);
	return 1;
}

int32_t Utf8Encoding::encode(const wchar_t* characters, int32_t count, uint8_t* outBytes) const
{
	uint8_t* out = outBytes;
	for (int32_t i = 0; i < count; ++i)
	{
		// Units are 16 bits; anything wider in a wchar_t is not text of ours.
		const uint32_t c = uint32_t(characters[i]) & 0xFFFF;
		if (c <= 0x7F)
			*out++ = uint8_t(c);
		else if (c <= 0x7FF)
		{
			*out++ = uint8_t(0xC0 | (c >> 6));
			*out++ = uint8_t(0x80 | (c & 0x3F));
		}
		else
		{
			*out++ = uint8_t(0xE0 | (c >> 12));
			*out++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
			*out++ = uint8_t(0x80 | (c & 0x3F));
		}
	}
	return int32_t(out - outBytes);
}

}
