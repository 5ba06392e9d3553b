#pragma once

#include <cstdint>

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{

/*! Turns 16-bit text units into bytes and back. Each unit is taken on its own: a character
 * outside the Basic Multilingual Plane travels as its two surrogate units. A wide element above
 * U+FFFF (a code point, as a wide literal holds it here) is written as that surrogate pair.
 */
class IEncoding : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Room encode may need per character; no encoding writes more.
	static constexpr int32_t MaxEncodedSize = 8;

	/*! Decodes one character from at most `count` bytes.
	 * \return bytes consumed, or 0 or less when the bytes do not hold a whole character.
	 */
	virtual int32_t decode(const uint8_t* bytes, int32_t count, wchar_t& outCharacter) const = 0;

	/*! Encodes `count` characters into `outBytes`, which has room for MaxEncodedSize bytes per character.
	 * \return bytes written.
	 */
	virtual int32_t encode(const wchar_t* characters, int32_t count, uint8_t* outBytes) const = 0;
};

}
