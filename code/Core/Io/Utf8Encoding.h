#pragma once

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
