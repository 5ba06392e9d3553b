#include <cstdint>

#include "Core/System/NativeString.h"

namespace korvane::core
{
namespace
{

void appendUtf8(std::string& out, uint32_t c)
{
	if (c <= 0x7f)
		out += char(c);
	else if (c <= 0x7ff)
	{
		out += char(0xc0 | (c >> 6));
		out += char(0x80 | (c & 0x3f));
	}
	else if (c <= 0xffff)
	{
		out += char(0xe0 | (c >> 12));
		out += char(0x80 | ((c >> 6) & 0x3f));
		out += char(0x80 | (c & 0x3f));
	}
	else
	{
		out += char(0xf0 | (c >> 18));
		out += char(0x80 | ((c >> 12) & 0x3f));
		out += char(0x80 | ((c >> 6) & 0x3f));
		out += char(0x80 | (c & 0x3f));
	}
}

bool isHighSurrogate(uint32_t c) { return c >= 0xd800 && c <= 0xdbff; }
bool isLowSurrogate(uint32_t c) { return c >= 0xdc00 && c <= 0xdfff; }

}

std::string wideToNative(const std::wstring& text)
{
	std::string out;
	out.reserve(text.size());
	for (size_t i = 0; i < text.size(); ++i)
	{
		uint32_t c = uint32_t(text[i]) & 0xffff;
		if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(uint32_t(text[i + 1]) & 0xffff))
		{
			uint32_t low = uint32_t(text[++i]) & 0xffff;
			c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
		}
		else if (isHighSurrogate(c) || isLowSurrogate(c))
			c = 0xfffd;
		appendUtf8(out, c);
	}
	return out;
}

std::wstring nativeToWide(const std::string& text)
{
	std::wstring out;
	out.reserve(text.size());
	const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
	const size_t size = text.size();
	size_t i = 0;
	while (i < size)
	{
		const uint32_t b0 = bytes[i];
		if (b0 < 0x80)
		{
			out += wchar_t(b0);
			++i;
			continue;
		}
		size_t length = 0;
		uint32_t c = 0;
		uint32_t minimum = 0;
		if (b0 >= 0xc2 && b0 <= 0xdf)
			length = 2, c = b0 & 0x1f, minimum = 0x80;
		else if (b0 >= 0xe0 && b0 <= 0xef)
			length = 3, c = b0 & 0x0f, minimum = 0x800;
		else if (b0 >= 0xf0 && b0 <= 0xf4)
			length = 4, c = b0 & 0x07, minimum = 0x10000;

		bool valid = length > 0 && i + length <= size;
		for (size_t k = 1; valid && k < length; ++k)
		{
			if ((bytes[i + k] & 0xc0) != 0x80)
				valid = false;
			else
				c = (c << 6) | (bytes[i + k] & 0x3f);
		}
		// Overlong forms, encoded surrogates and values past U+10FFFF are not UTF-8.
		if (valid && (c < minimum || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)))
			valid = false;

		if (!valid)
		{
			out += wchar_t(b0);
			++i;
			continue;
		}
		if (c >= 0x10000)
		{
			c -= 0x10000;
			out += wchar_t(0xd800 + (c >> 10));
			out += wchar_t(0xdc00 + (c & 0x3ff));
		}
		else
			out += wchar_t(c);
		i += length;
	}
	return out;
}

}
