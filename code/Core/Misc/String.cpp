/*
 * Converts between text and numbers and builds changed copies of text. Number parsing skips
 * leading blanks, accepts a sign and stops at the first character that does not fit, so "12px"
 * reads as 12. Failure is reported as an empty optional by parseInteger and as the caller's
 * default by the functions that take one. Changes of case touch only the 26 unaccented Latin
 * letters and do not depend on the locale.
 */
#include "Core/Misc/String.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <type_traits>

#include "Core/Misc/Format.h"

namespace korvane
{
namespace
{

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool isSpace(wchar_t c)
{
	return c == L' ' || (c >= L'\t' && c <= L'\r');
}

}

namespace core
{

std::wstring narrowToWide(const std::string& text)
{
	std::wstring result(text.size(), L'\0');
	// Going through uint8_t keeps bytes from 0x80 up at 128 to 255 where char is signed; a direct
	// cast could extend the sign.
	for (size_t i = 0; i < text.size(); ++i)
		result[i] = wchar_t(uint8_t(text[i]));
	return result;
}

std::string wideToNarrow(const std::wstring& text)
{
	std::string result(text.size(), '\0');
	for (size_t i = 0; i < text.size(); ++i)
	{
		const uint32_t c = uint32_t(text[i]);
		result[i] = c <= 0xFF ? char(uint8_t(c)) : '?';
	}
	return result;
}

int32_t parseInt32(const std::wstring& text, int32_t defaultValue)
{
	return parseInteger<int32_t>(text).value_or(defaultValue);
}

template <typename Integer>
std::optional<Integer> parseInteger(const std::wstring& text)
{
	using Unsigned = std::make_unsigned_t<Integer>;
	size_t i = 0;
	while (i < text.size() && isSpace(text[i]))
		++i;
	bool negative = false;
	if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
		negative = text[i++] == L'-';

	// After a minus, int32_t allows 2147483648 instead of 2147483647. Unsigned types keep their
	// maximum, as adding one would wrap the limit to 0.
	Unsigned limit = Unsigned(std::numeric_limits<Integer>::max());
	if (std::is_signed_v<Integer> && negative)
		limit += 1;

	const size_t first = i;
	Unsigned magnitude = 0;
	for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
	{
		const Unsigned digit = Unsigned(text[i] - L'0');
		// Tests before multiplying, so nothing wraps: with 214748364 read and limit 2147483647, a
		// further 8 gives (limit - 8) / 10 = 214748363 and is refused, while a 7 still fits.
		if (magnitude > (limit - digit) / 10)
			return std::nullopt;
		magnitude = magnitude * 10 + digit;
	}
	// Blanks or a sign without a digit are no number.
	if (i == first)
		return std::nullopt;
	return Integer(negative ? Unsigned(0) - magnitude : magnitude);
}

// The template's body is in this source file, so other files can link only to the types
// instantiated here.
template std::optional<int32_t> parseInteger<int32_t>(const std::wstring&);
template std::optional<uint32_t> parseInteger<uint32_t>(const std::wstring&);
template std::optional<int64_t> parseInteger<int64_t>(const std::wstring&);
template std::optional<uint64_t> parseInteger<uint64_t>(const std::wstring&);

std::wstring toString(float value)
{
	FormatBuffer buffer;
	// The return value copies the characters before the local buffer goes away.
	return formatFloat(6, buffer, value);
}

std::wstring toString(int32_t value)
{
	FormatBuffer buffer;
	return formatInt32(buffer, value);
}

std::wstring toLower(const std::wstring& text)
{
	std::wstring result(text);
	for (wchar_t& c : result)
	{
		if (c >= L'A' && c <= L'Z')
			c = wchar_t(c - L'A' + L'a');
	}
	return result;
}

// The sign is that of b against a: "a" with "b" gives 1, so a positive result means that a sorts
// first.
int32_t compareIgnoreCase(const std::wstring& a, const std::wstring& b)
{
	// As toLower(b).compare(toLower(a)), without copying either text.
	const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; };
	const size_t common = std::min(a.size(), b.size());
	for (size_t i = 0; i < common; ++i)
	{
		const wchar_t x = lower(b[i]);
		const wchar_t y = lower(a[i]);
		if (x != y)
			return x < y ? -1 : 1;
	}
	return b.size() < a.size() ? -1 : (b.size() > a.size() ? 1 : 0);
}

std::wstring replaceAll(const std::wstring& text, const std::wstring& search, const std::wstring& replacement)
{
	// An empty search text is found at every position, so the loop below would not end.
	if (search.empty())
		return text;
	std::wstring result(text);
	size_t position = result.find(search);
	while (position != std::wstring::npos)
	{
		result.replace(position, search.size(), replacement);
		// The search goes on behind the inserted text; replacing "a" by "aa" would otherwise find
		// its own output for ever.
		position = result.find(search, position + replacement.size());
	}
	return result;
}

std::wstring replaceCharacter(const std::wstring& text, wchar_t character, wchar_t replacement)
{
	std::wstring result(text);
	for (wchar_t& c : result)
	{
		if (c == character)
			c = replacement;
	}
	return result;
}

}

template <>
int32_t parseString<int32_t>(const std::wstring& text, const int32_t& defaultValue)
{
	return core::parseInt32(text, defaultValue);
}

template <>
float parseString<float>(const std::wstring& text, const float& defaultValue)
{
	size_t i = 0;
	while (i < text.size() && isSpace(text[i]))
		++i;
	// from_chars accepts a leading minus but no plus, so the plus is skipped here.
	if (i < text.size() && text[i] == L'+')
		++i;

	// Only the characters a number can hold; the parser below stops at the first one that does not fit.
	std::string number;
	for (; i < text.size(); ++i)
	{
		const wchar_t c = text[i];
		if (!((c >= L'0' && c <= L'9') || c == L'.' || c == L'e' || c == L'E' || c == L'+' || c == L'-'))
			break;
		number += char(c);
	}

	float value = 0.0f;
	const char* begin = number.data();
	const auto result = std::from_chars(begin, begin + number.size(), value, std::chars_format::general);
	// Text without a number and values outside the range of float, such as "1e50", give the
	// default.
	if (result.ec != std::errc() || result.ptr == begin)
		return defaultValue;
	return value;
}

std::wstring trimLeft(const std::wstring& text, const std::wstring& characters)
{
	const size_t first = text.find_first_not_of(characters);
	// When all characters are cut off, first is npos, and substr would throw on it.
	return first == std::wstring::npos ? std::wstring() : text.substr(first);
}

std::wstring trimRight(const std::wstring& text, const std::wstring& characters)
{
	const size_t last = text.find_last_not_of(characters);
	return last == std::wstring::npos ? std::wstring() : text.substr(0, last + 1);
}

std::wstring trim(const std::wstring& text)
{
	static const std::wstring blanks = L" \t\n\r";
	return trimRight(trimLeft(text, blanks), blanks);
}

std::wstring toUpper(const std::wstring& text)
{
	std::wstring result(text);
	for (wchar_t& c : result)
	{
		if (c >= L'a' && c <= L'z')
			c = wchar_t(c - L'a' + L'A');
	}
	return result;
}

// Shortens the text by replacing its middle with the marker, which comes on top of maxLength: ten
// characters with maxLength 6 and keptEnd 2 keep the first four and the last two. keptEnd must not
// exceed maxLength, or the unsigned difference wraps.
std::wstring cutLine(std::wstring_view text, size_t maxLength, size_t keptEnd, std::wstring_view marker)
{
	if (text.size() <= maxLength)
		return std::wstring(text);
	std::wstring_view start = text.substr(0, maxLength - keptEnd);
	std::wstring_view end = text.substr(text.size() - keptEnd);
	// Half a surrogate pair would not encode.
	if (!start.empty() && start.back() >= 0xd800 && start.back() < 0xdc00)
		start.remove_suffix(1);
	if (!end.empty() && end.front() >= 0xdc00 && end.front() < 0xe000)
		end.remove_prefix(1);
	std::wstring line;
	line.reserve(start.size() + marker.size() + end.size());
	line.append(start).append(marker).append(end);
	return line;
}

}
