#pragma once

#include "Core/Math/Vector4.h"
#include "Core/Memory/AlignedArray.h"

namespace korvane::physics
{

class Body;

//! What a collision listener hears: the two bodies of a pair. Contact points are never filled.
struct CollisionInfo
{
	Body* body1 = nullptr;
	Body* body2 = nullptr;
	AlignedArray<Vector4> contacts;
};

}
