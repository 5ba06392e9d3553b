#pragma once

namespace korvane::world
{

//! An orthographic camera for a world render view, in world units.
struct WorldViewOrtho
{
	float width = 0.0f;
	float height = 0.0f;
};

}
