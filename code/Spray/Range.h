#pragma once

#include "Core/Math/Random.h"

namespace korvane::spray
{

//! A value range the sources draw from: min + (max − min) × u, u uniform in [0, 1].
struct Range
{
	float min = 0.0f;
	float max = 0.0f;

	Range() = default;

	Range(float min_, float max_) : min(min_), max(max_) {}

	float draw(Random& random) const { return min + (max - min) * random.nextFloat(); }
};

}
