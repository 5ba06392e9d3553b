#pragma once

#include "Core/Io/IEncoding.h"

namespace korvane
{

//! UTF-16 little-endian: two bytes per unit, low byte first, no byte-order mark.
class Utf16Encoding : public IEncoding
{
	KORVANE_RTTI_CLASS;

public:
	int32_t decode(const uint8_t* bytes, int32_t count, wchar_t& outCharacter) const override;

	int32_t encode(const wchar_t* characters, int32_t count, uint8_t* outBytes) const override;
};

}
