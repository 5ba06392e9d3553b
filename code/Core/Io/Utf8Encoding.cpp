/*
 * Converts between wide text and UTF-8 in two ways. Utf8Encoding treats each UTF-16 unit by
 * itself, so a surrogate pair becomes two three-byte sequences, which decode back to the same
 * pair. The free functions in korvane::core convert whole strings, join a pair into one four-byte
 * sequence and check the sequences they read. The two therefore produce different bytes for
 * characters above U+FFFF.
 */
#include "Core/Io/Utf8Encoding.h"

namespace korvane
{
namespace
{

bool isHighSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Expects c to be at most 0xFFFF and returns the position after the last byte written; 0x20AC
// becomes E2 82 AC.
uint8_t* putUnit(uint8_t* out, uint32_t c)
{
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
	return out;
}

// Unlike putUnit, this also has a four-byte form: U+1F600 becomes F0 9F 98 80.
void appendCodePoint(std::string& out, uint32_t c)
{
	if (c <= 0x7F)
		out += char(c);
	else if (c <= 0x7FF)
	{
		out += char(0xC0 | (c >> 6));
		out += char(0x80 | (c & 0x3F));
	}
	else if (c <= 0xFFFF)
	{
		out += char(0xE0 | (c >> 12));
		out += char(0x80 | ((c >> 6) & 0x3F));
		out += char(0x80 | (c & 0x3F));
	}
	else
	{
		out += char(0xF0 | (c >> 18));
		out += char(0x80 | ((c >> 12) & 0x3F));
		out += char(0x80 | ((c >> 6) & 0x3F));
		out += char(0x80 | (c & 0x3F));
	}
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.Utf8Encoding", Utf8Encoding, IEncoding)

int32_t Utf8Encoding::decode(const uint8_t* bytes, int32_t count, wchar_t& outCharacter) const
{
	if (count < 1)
		return 0;

	const uint32_t b0 = bytes[0];
	if ((b0 & 0xE0) == 0xC0)
	{
		// A sequence cut off by the end of the bytes gives 0 and leaves outCharacter untouched.
		if (count < 2)
			return 0;
		outCharacter = wchar_t(((b0 & 0x1F) << 6) | (bytes[1] & 0x3F));
		return 2;
	}
	if ((b0 & 0xF0) == 0xE0)
	{
		if (count < 3)
			return 0;
		// The mask drops the marker bits that the shift pushes past bit 15: a lead byte of 0xE2
		// leaves 0x2000.
		outCharacter = wchar_t(((b0 << 12) & 0xFFFF) | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F));
		return 3;
	}
	// Every other first byte, not just ASCII, becomes the character of the same value.
	outCharacter = wchar_t(b0);
	return 1;
}

int32_t Utf8Encoding::encode(const wchar_t* characters, int32_t count, uint8_t* outBytes) const
{
	// The caller provides the room: up to three bytes per element, six for one above 0xFFFF.
	uint8_t* out = outBytes;
	for (int32_t i = 0; i < count; ++i)
	{
		const uint32_t c = uint32_t(characters[i]);
		if (c <= 0xFFFF)
			out = putUnit(out, c);
		else if (c <= 0x10FFFF)
		{
			// A code point in a wide element travels as its surrogate pair, so it reads back as that pair.
			const uint32_t v = c - 0x10000;
			out = putUnit(out, 0xD800 + (v >> 10));
			out = putUnit(out, 0xDC00 + (v & 0x3FF));
		}
		else
			out = putUnit(out, 0xFFFD);
	}
	return int32_t(out - outBytes);
}

}

namespace korvane::core
{

std::string utf16ToUtf8(const wchar_t* text, size_t length)
{
	std::string out;
	out.reserve(length);
	for (size_t i = 0; i < length; ++i)
	{
		uint32_t c = uint32_t(text[i]);
		if (isHighSurrogate(c) && i + 1 < length && isLowSurrogate(uint32_t(text[i + 1])))
		{
			const uint32_t low = uint32_t(text[++i]);
			// 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600; the low half is already
			// consumed by ++i.
			c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
		}
		else if (isHighSurrogate(c) || isLowSurrogate(c) || c > 0x10FFFF)
			c = 0xFFFD;
		appendCodePoint(out, c);
	}
	return out;
}

std::string utf16ToUtf8(const std::wstring& text)
{
	return utf16ToUtf8(text.data(), text.size());
}

std::wstring utf8ToUtf16(const char* text, size_t length)
{
	std::wstring out;
	out.reserve(length);
	const auto* bytes = reinterpret_cast<const uint8_t*>(text);
	size_t i = 0;
	while (i < length)
	{
		const uint32_t b0 = bytes[i];
		if (b0 < 0x80)
		{
			out += wchar_t(b0);
			++i;
			continue;
		}
		size_t sequence = 0;
		uint32_t c = 0;
		// The smallest value that needs this many bytes; E0 80 AF yields 0x2F, below 0x800, and is
		// rejected.
		uint32_t minimum = 0;
		// 0xC0, 0xC1, stray continuation bytes and 0xF5 upward match no range, so sequence stays 0
		// and marks them invalid.
		if (b0 >= 0xC2 && b0 <= 0xDF)
			sequence = 2, c = b0 & 0x1F, minimum = 0x80;
		else if (b0 >= 0xE0 && b0 <= 0xEF)
			sequence = 3, c = b0 & 0x0F, minimum = 0x800;
		else if (b0 >= 0xF0 && b0 <= 0xF4)
			sequence = 4, c = b0 & 0x07, minimum = 0x10000;

		bool valid = sequence > 0 && i + sequence <= length;
		for (size_t k = 1; valid && k < sequence; ++k)
		{
			if ((bytes[i + k] & 0xC0) != 0x80)
				valid = false;
			else
				c = (c << 6) | (bytes[i + k] & 0x3F);
		}
		// Overlong forms, encoded surrogates and values past U+10FFFF are not UTF-8.
		if (valid && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
			valid = false;

		if (!valid)
		{
			// Only one byte is consumed, so decoding resumes at the next one and no input is lost:
			// E9 41 becomes U+00E9 and then "A".
			out += wchar_t(b0);
			++i;
			continue;
		}
		if (c >= 0x10000)
		{
			// Split into a pair whatever the width of wchar_t, so the result is UTF-16 units
			// everywhere.
			c -= 0x10000;
			out += wchar_t(0xD800 + (c >> 10));
			out += wchar_t(0xDC00 + (c & 0x3FF));
		}
		else
			out += wchar_t(c);
		i += sequence;
	}
	return out;
}

std::wstring utf8ToUtf16(const std::string& text)
{
	return utf8ToUtf16(text.data(), text.size());
}

}
