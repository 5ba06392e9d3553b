#pragma once

#include "Core/Math/Random.h"

namespace korvane::spray
{

//! What an update hands to the sources: the step and the generator every random draw comes from.
struct EmitterUpdateContext
{
	//! Seconds.
	float deltaTime = 0.0f;
	Random random{ 5489 };
};

}
