/*
 * Keeps the low 16 bits of each character and splits them by shifting: 0x20AC gives 0xAC, 0x20.
 */
#include "Html/Utf16Bytes.h"

namespace korvane::html
{

std::vector<uint8_t> toUtf16Bytes(const std::wstring& text)
{
	std::vector<uint8_t> bytes(text.size() * 2);
	for (size_t i = 0; i < text.size(); ++i)
	{
		const uint32_t unit = uint32_t(text[i]) & 0xffffu;
		bytes[2 * i] = uint8_t(unit);
		bytes[2 * i + 1] = uint8_t(unit >> 8);
	}
	return bytes;
}

}
