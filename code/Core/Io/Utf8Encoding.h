#pragma once

#include <cstddef>
#include <string>

#include "Core/Io/IEncoding.h"

namespace korvane
{

/*! UTF-8 of 16-bit units: one to three bytes per unit, surrogates as three bytes each,
 * no byte-order mark. Decoding does not check continuation bytes; a lead byte it does not
 * know stands for the character of its own value.
 */
class Utf8Encoding : public IEncoding
{
	KORVANE_RTTI_CLASS;

public:
	int32_t decode(const uint8_t* bytes, int32_t count, wchar_t& outCharacter) const override;

	int32_t encode(const wchar_t* characters, int32_t count, uint8_t* outBytes) const override;
};

}

namespace korvane::core
{

/*! Wide text as standard UTF-8, as the system and other programs expect it: a surrogate pair
 * becomes one four-byte sequence, an element above U+FFFF is taken as the code point it holds,
 * and a lone surrogate or a value past U+10FFFF becomes U+FFFD.
 */
std::string utf16ToUtf8(const wchar_t* text, size_t length);

std::string utf16ToUtf8(const std::wstring& text);

/*! Standard UTF-8 as wide text, characters past U+FFFF as surrogate pairs. A byte that starts
 * no valid sequence (overlong, surrogate, cut short) stands for the character of its own value.
 */
std::wstring utf8ToUtf16(const char* text, size_t length);

std::wstring utf8ToUtf16(const std::string& text);

}
