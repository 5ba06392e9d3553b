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
	for (int32_t i = 0; i < count; ++i)
	{
		const uint32_t c = uint32_t(characters[i]);
		outBytes[2 * i] = uint8_t(c & 0xFF);
		outBytes[2 * i + 1] = uint8_t((c >> 8) & 0xFF);
	}
	return 2 * count;
}

}
