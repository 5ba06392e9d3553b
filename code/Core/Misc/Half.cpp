/*
 * Rebuilds the sign, exponent and fraction of a float in half layout, using integer operations
 * alone.
 */
#include "Core/Misc/Half.h"

#include <cstring>

namespace korvane::core
{

uint16_t floatToHalf(float value)
{
	uint32_t bits;
	std::memcpy(&bits, &value, sizeof(bits));

	const uint32_t sign = (bits >> 16) & 0x8000;
	// Moves the exponent bias from 127 to 15: 1.0f has 127, which gives 15 and the half 0x3C00.
	const int32_t exponent = int32_t((bits >> 23) & 0xFF) - 112;
	const uint32_t fraction = bits & 0x007FFFFF;

	if (exponent <= 0)
	{
		if (exponent < -10)
			return 0;
		const uint32_t mantissa = (fraction | 0x00800000) >> (1 - exponent);
		return uint16_t((mantissa >> 13) | sign);
	}
	if (exponent == 143)
	{
		if (fraction == 0)
			return uint16_t(sign | 0x7C00);
		uint32_t halfFraction = fraction >> 13;
		// A zero fraction would turn the NaN into infinity.
		if (halfFraction == 0)
			halfFraction = 1;
		return uint16_t(sign | 0x7C00 | halfFraction);
	}
	if (exponent > 30)
		return uint16_t(sign | 0x7C00);
	return uint16_t(sign | (uint32_t(exponent) << 10) | (fraction >> 13));
}

}
