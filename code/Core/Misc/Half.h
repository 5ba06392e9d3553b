#pragma once

#include <cstdint>

namespace korvane::core
{

/*! 16-bit half float of a 32-bit float: fraction bits that do not fit are cut off,
 * values too small for a half become positive zero, too large ones infinity; NaN stays NaN.
 */
uint16_t floatToHalf(float value);

}
