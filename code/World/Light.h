#pragma once

#include <cstdint>
#include "Core/Math/Vector4.h"

namespace korvane::world
{

//! Light kinds of a view's light records.
enum LightType : int32_t
{
	LtNone = 0,
	LtDirectional = 1,
	LtPoint = 2
};

//! One light of a world render view, as the light entity renderer records it.
struct alignas(16) Light
{
	int32_t type = LtNone;
	Vector4 position = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	Vector4 direction = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
	Vector4 sunColor = Vector4(1.0f, 1.0f, 1.0f, 0.0f);
	Vector4 baseColor = Vector4(0.5f, 0.5f, 0.5f, 0.0f);
	Vector4 shadowColor = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
	//! The range in every component.
	Vector4 range = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
};

}
