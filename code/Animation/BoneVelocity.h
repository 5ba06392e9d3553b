#pragma once

#include "Core/Math/Vector4.h"

namespace korvane::animation
{

//! Velocity of a bone's centre (units per second) and its angular velocity (axis times radians per second).
struct BoneVelocity
{
	Vector4 linear;
	Vector4 angular;
};

}
