#pragma once

#include "Core/Math/Vector4.h"
#include "Core/Ref.h"

namespace korvane::physics
{

class Body;

//! The closest hit of a ray or sweep; callers clear body before the query and test it afterwards.
struct QueryResult
{
	Ref<Body> body;
	Vector4 position = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	Vector4 normal = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
	float distance = 0.0f;
};

}
