#pragma once

#include <cstdint>

namespace korvane
{
class ISerializer;
}

namespace game
{

//! What one level holds, stored per level in the game description.
class LevelStat
{
public:
	bool serialize(korvane::ISerializer& s);

	//! Flowers that completing the level earns.
	int32_t m_flowers = 0;
	//! Pixel blocks of the level that can be pixelated.
	int32_t m_pixels = 0;
};

}
