/*
 * Refers to both bodies of a pair through references, not raw pointers.
 */
#pragma once

#include "Core/Ref.h"

namespace korvane::physics
{

class Body;

struct CollisionPair
{
	Ref<Body> body1;
	Ref<Body> body2;
};

}
