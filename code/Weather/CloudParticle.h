#pragma once

#include <cstdint>
#include "Core/Math/Vector4.h"

namespace korvane::weather
{

//! One particle of a cloud, in the cloud's local space.
struct alignas(16) CloudParticle
{
	//! A point (w = 1).
	Vector4 position;
	//! Drift along +X in units per second.
	float speed = 0.0f;
	float radius = 0.0f;
	//! Equal to radius when generated.
	float radius2 = 0.0f;
	//! Radians.
	float rotation = 0.0f;
	//! Radians per second.
	float angularSpeed = 0.0f;
	//! 0 to 3; 4 only when the generator's draw was its largest output.
	int32_t variant = 0;
};

}
