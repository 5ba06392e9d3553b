#pragma once

#include <cstdint>

namespace korvane::core
{

/*! Number to text, without allocation.
 *
 * Each formatter fills the caller's buffer from its end, puts a terminating 0 after the
 * last character and returns a pointer to the first character (somewhere inside the buffer).
 */
constexpr int32_t FormatBufferSize = 64;
using FormatBuffer = wchar_t[FormatBufferSize];

wchar_t* formatInt16(FormatBuffer& buffer, int16_t value);
wchar_t* formatInt32(FormatBuffer& buffer, int32_t value);
wchar_t* formatInt64(FormatBuffer& buffer, int64_t value);
wchar_t* formatUInt16(FormatBuffer& buffer, uint16_t value);
wchar_t* formatUInt32(FormatBuffer& buffer, uint32_t value);
wchar_t* formatUInt64(FormatBuffer& buffer, uint64_t value);

/*! Fixed-point text with at most `decimals` decimals (0 to 8), the last one rounded half up,
 * trailing zeros dropped. Magnitudes beyond the 32-bit integer range, infinities and NaN
 * are written in their shortest exact form ("4294967296", "1e+20", "inf", "-inf", "nan").
 */
wchar_t* formatFloat(int32_t decimals, FormatBuffer& buffer, float value);

//! As formatFloat in 64-bit arithmetic; decimals 0 to 17, exact form beyond the 64-bit integer range.
wchar_t* formatDouble(int32_t decimals, FormatBuffer& buffer, double value);

}
