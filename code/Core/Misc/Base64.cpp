/*
 * Turns bytes into Base64 text and back, three bytes to four characters of six bits each. Encoding
 * pads the last group with '=' and breaks lines; decoding first filters the text through valueOf,
 * so line feeds and other foreign characters vanish before the groups are counted.
 */
#include "Core/Misc/Base64.h"

namespace korvane
{
namespace
{

const wchar_t c_alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a kept character; '=' counts as 63 (it only ever stands in the last group).
int32_t valueOf(wchar_t c)
{
	if (c >= L'A' && c <= L'Z')
		return c - L'A';
	if (c >= L'a' && c <= L'z')
		return c - L'a' + 26;
	if (c >= L'0' && c <= L'9')
		return c - L'0' + 52;
	if (c == L'+')
		return 62;
	if (c == L'/' || c == L'=')
		return 63;
	return -1;
}

}

std::wstring Base64::encode(const uint8_t* data, uint32_t size)
{
	std::wstring text;
	if (!data || size == 0)
		return text;

	// Four characters per started group, plus one line feed for each 57 bytes, which fill a line
	// of 76 characters.
	text.reserve((size_t(size) + 2) / 3 * 4 + size / 57 + 1);
	uint32_t groups = 0;
	for (uint32_t i = 0; i < size; i += 3)
	{
		const uint32_t left = size - i;
		const uint32_t b0 = data[i];
		const uint32_t b1 = left > 1 ? data[i + 1] : 0;
		const uint32_t b2 = left > 2 ? data[i + 2] : 0;

		text += c_alphabet[b0 >> 2];
		text += c_alphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
		// The single byte 0x41 gives "QQ==": its six high bits are 16, and its two low bits
		// shifted up by four are 16 again.
		text += left > 1 ? c_alphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : L'=';
		text += left > 2 ? c_alphabet[b2 & 0x3F] : L'=';

		if (++groups == 19)
		{
			text += L'\n';
			groups = 0;
		}
	}
	return text;
}

std::vector<uint8_t> Base64::decode(const std::wstring& text)
{
	std::wstring kept;
	kept.reserve(text.size());
	for (wchar_t c : text)
	{
		if (valueOf(c) >= 0)
			kept += c;
	}
	// The loop below reads whole groups of four, so a short one is filled with A, whose value is
	// 0.
	while (kept.size() % 4 != 0)
		kept += L'A';

	std::vector<uint8_t> data;
	data.reserve(kept.size() / 4 * 3);
	for (size_t i = 0; i < kept.size(); i += 4)
	{
		const uint32_t a = uint32_t(valueOf(kept[i]));
		const uint32_t b = uint32_t(valueOf(kept[i + 1]));
		const uint32_t c = uint32_t(valueOf(kept[i + 2]));
		const uint32_t d = uint32_t(valueOf(kept[i + 3]));

		data.push_back(uint8_t((a << 2) | (b >> 4)));
		if (kept[i + 2] != L'=')
			data.push_back(uint8_t(((b << 4) | (c >> 2)) & 0xFF));
		if (kept[i + 3] != L'=')
			data.push_back(uint8_t(((c << 6) | d) & 0xFF));
	}
	return data;
}

}
