#pragma once

#include <cstdint>
#include "Core/Math/Vector4.h"

namespace korvane
{

// The Mersenne Twister MT19937 exactly as published, so a seed gives the reference sequence.
class Random
{
public:
	explicit Random(uint32_t seed = 5489);

	uint32_t next();

	// The next output scaled into [0, 1]; both ends can occur.
	float nextFloat();

	// A direction (w = 0) uniformly distributed over the unit sphere; takes two outputs.
	Vector4 nextUnitVector();

private:
	enum { StateSize = 624 };

	uint32_t m_state[StateSize];
	uint32_t m_index;

	void twist();
};

}
