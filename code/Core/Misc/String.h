#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include "Core/Misc/TextSearch.h"

/*! Text helpers. Wide strings hold UTF-16 code units, one per element; 8-bit strings hold
 * one byte per character, byte n standing for character n (characters 0 to 255).
 */
namespace korvane
{
namespace core
{

//! Each byte becomes the character of the same value.
std::wstring narrowToWide(const std::string& text);

//! Characters 0 to 255 become the byte of the same value; any other character becomes '?'.
std::string wideToNarrow(const std::wstring& text);

//! Decimal integer after optional white space and sign; the default when none can be read or it overflows.
int32_t parseInt32(const std::wstring& text, int32_t defaultValue);

/*! A decimal integer after white space and an optional sign, up to the first character that is
 * not a digit; nothing when there are no digits or the magnitude is beyond the type's range. An
 * unsigned type takes a minus sign modulo its range, as a stream extraction does. Made for
 * int32_t, uint32_t, int64_t and uint64_t.
 */
template <typename Integer>
std::optional<Integer> parseInteger(const std::wstring& text);

//! Decimal text with at most 6 decimals, as the text output streams write a float.
std::wstring toString(float value);

//! Decimal text of an integer.
std::wstring toString(int32_t value);

//! Copy with only 'A' to 'Z' mapped to lower case.
std::wstring toLower(const std::wstring& text);

//! 0 when both are equal after toLower; else the sign of comparing lower-cased b with lower-cased a.
int32_t compareIgnoreCase(const std::wstring& a, const std::wstring& b);

//! Replaces every occurrence; searching goes on after each inserted replacement.
std::wstring replaceAll(const std::wstring& text, const std::wstring& search, const std::wstring& replacement);

std::wstring replaceCharacter(const std::wstring& text, wchar_t character, wchar_t replacement);

}

//! Read a value from text; the default when nothing can be read. Defined for int32_t and float.
template <typename T>
T parseString(const std::wstring& text, const T& defaultValue = T());

template <>
int32_t parseString<int32_t>(const std::wstring& text, const int32_t& defaultValue);

template <>
float parseString<float>(const std::wstring& text, const float& defaultValue);

std::wstring trimLeft(const std::wstring& text, const std::wstring& characters);
std::wstring trimRight(const std::wstring& text, const std::wstring& characters);

//! Without leading and trailing blank, tab, line feed and carriage return.
std::wstring trim(const std::wstring& text);

//! Copy with only 'a' to 'z' mapped to upper case.
std::wstring toUpper(const std::wstring& text);

/*! The text as one line of at most maxLength characters besides the marker: a longer text keeps its
 * start and its last keptEnd characters (where an error names its cause) around the marker, never
 * half a surrogate pair. keptEnd is less than maxLength.
 */
std::wstring cutLine(std::wstring_view text, size_t maxLength, size_t keptEnd, std::wstring_view marker);

/*! Appends each non-empty piece between any of the delimiter characters to the collection
 * (anything with push_back of a wide string); returns the collection's size.
 */
template <typename Collection>
size_t split(const std::wstring& text, const std::wstring& delimiters, Collection& out)
{
	size_t position = text.find_first_not_of(delimiters);
	while (position < text.size())
	{
		size_t end = text.find_first_of(delimiters, position);
		if (end == std::wstring::npos)
			end = text.size();
		if (end > position)
			out.push_back(text.substr(position, end - position));
		position = end + 1;
	}
	return out.size();
}

/*! Hands each non-empty piece between occurrences of the delimiter text to `add`, which takes a
 * std::wstring_view and answers false to end the split there. Once maxCount pieces are handed,
 * the rest of the text, when any, is one last piece. An empty delimiter finds no boundary: the
 * whole text is one piece. The search is linear in the text and the delimiter (TextSearch), so a
 * long delimiter that almost matches all along costs no more than a short one. False when `add`
 * ended the split.
 */
template <typename Add>
bool split(std::wstring_view text, std::wstring_view delimiter, uint32_t maxCount, Add&& add)
{
	if (text.empty())
		return true;
	if (delimiter.empty() || delimiter.size() > text.size())
		return add(text);
	const core::TextSearch search(delimiter);
	uint32_t count = 0;
	size_t position = 0;
	while (position < text.size())
	{
		size_t end = search.find(text, position);
		if (end == core::TextSearch::npos)
			end = text.size();
		if (end > position)
		{
			++count;
			if (!add(text.substr(position, end - position)))
				return false;
		}
		position = end + delimiter.size();
		if (count >= maxCount)
			return position >= text.size() || add(text.substr(position));
	}
	return true;
}

}
