#pragma once

#include "Core/Math/Vector4.h"

namespace korvane::spray
{

//! One particle, kept by value in an emitter instance's aligned point array.
struct alignas(16) Point
{
	//! World space, w = 1 as the sources build it.
	Vector4 position;
	//! World units per second, w = 0.
	Vector4 velocity;
	Vector4 color;
	//! Radians.
	float orientation = 0.0f;
	//! Radians per second.
	float angularVelocity = 0.0f;
	float inverseMass = 1.0f;
	//! Seconds since emission.
	float age = 0.0f;
	//! The particle dies when its age is no longer below this.
	float maxAge = 0.0f;
	float size = 0.0f;
	//! Drawn once at emission, in [0, 1].
	float random = 0.0f;
};

}
