/*
 * Generates 32-bit pseudo-random numbers from a 624-word state and scales them to floats and
 * directions. Each output consumes one word, and the state is regenerated as a block once all are
 * used.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include "Core/Math/Random.h"

namespace korvane
{
namespace
{

constexpr uint32_t c_shift = 397;
constexpr uint32_t c_matrixA = 0x9908b0df;
constexpr uint32_t c_upperMask = 0x80000000;
constexpr uint32_t c_lowerMask = 0x7fffffff;
constexpr double c_maxOutput = 4294967295.0;

}

Random::Random(uint32_t seed)
{
	m_state[0] = seed;
	for (uint32_t i = 1; i < StateSize; ++i)
		m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + i;
	// Marks the block as used up, so the first next() twists before reading.
	m_index = StateSize;
}

uint32_t Random::next()
{
	if (m_index >= StateSize)
	{
		twist();
		m_index = 0;
	}

	uint32_t y = m_state[m_index++];
	y ^= y >> 11;
	y ^= (y << 7) & 0x9d2c5680u;
	y ^= (y << 15) & 0xefc60000u;
	y ^= y >> 18;
	return y;
}

float Random::nextFloat()
{
	return float(next() * (1.0 / c_maxOutput));
}

Vector4 Random::nextUnitVector()
{
	// Uniform z with a uniform angle covers equal areas equally. z must be drawn first to keep the
	// sequence for a seed.
	const double z = next() * (2.0 / c_maxOutput) - 1.0;
	const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
	const double angle = next() * (2.0 * std::numbers::pi / c_maxOutput);
	return Vector4(float(r * std::cos(angle)), float(r * std::sin(angle)), float(z), 0.0f);
}

void Random::twist()
{
	for (uint32_t i = 0; i < StateSize; ++i)
	{
		const uint32_t y = (m_state[i] & c_upperMask) | (m_state[(i + 1) % StateSize] & c_lowerMask);
		// Updated in place: from i = 227 on, the index i + 397 wraps to words already renewed in
		// this pass.
		m_state[i] = m_state[(i + c_shift) % StateSize] ^ (y >> 1) ^ ((y & 1) ? c_matrixA : 0);
	}
}

}
