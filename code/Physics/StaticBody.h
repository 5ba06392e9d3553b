#pragma once

#include "Physics/Body.h"

namespace korvane::physics
{

//! A body the simulation never moves: static, or kinematic (moved only through setTransform).
class StaticBody : public Body
{
	KORVANE_RTTI_CLASS;
};

}
