#pragma once

#include <cstdint>

namespace korvane::world
{

//! A perspective camera for a world render view.
struct WorldViewPerspective
{
	int32_t width = 0;
	int32_t height = 0;
	//! Width over height.
	float aspect = 1.0f;
	//! Vertical field of view in radians.
	float fov = 0.0f;
};

}
