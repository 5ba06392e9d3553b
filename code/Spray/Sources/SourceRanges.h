#pragma once

#include <numbers>
#include "Core/Math/Random.h"
#include "Spray/Point.h"
#include "Spray/Range.h"

namespace korvane
{
class ISerializer;
}

namespace korvane::spray
{

/*! The six value ranges every source kind ends with, and the attribute block drawn from them
 * after the kind's own shape draws.
 */
struct SourceRanges
{
	//! Speed, multiplied with the kind's direction.
	Range velocity{ 0.0f, 0.0f };
	Range orientation{ 0.0f, 2.0f * std::numbers::pi_v<float> };
	Range angularVelocity{ 0.0f, 0.0f };
	//! Life span in seconds.
	Range age{ 1.0f, 1.0f };
	Range mass{ 1.0f, 1.0f };
	Range size{ 1.0f, 1.0f };

	//! "velocity", "orientation", "angularVelocity", "age", "mass", "size"; false at the first failure.
	bool serialize(ISerializer& serializer);

	float drawSpeed(Random& random) const { return velocity.draw(random); }

	/*! Orientation, angular velocity, colour (1, 1, 1, 1), age 0, life span, inverse mass, size
	 * and the particle's random value, drawn in that order. A mass of zero or one that is not
	 * finite counts as 1, so no particle gets an infinite inverse mass.
	 */
	void drawAttributes(Random& random, Point& point) const;
};

}
