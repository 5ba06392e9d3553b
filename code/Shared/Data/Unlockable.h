#pragma once

#include <cstdint>
#include <string>

namespace korvane
{
class ISerializer;
}

namespace game
{

//! The total of taken flowers at which a level group ("World" n) or a theme ("Theme" n) unlocks.
class Unlockable
{
public:
	bool serialize(korvane::ISerializer& s);

	std::wstring m_name;
	int32_t m_flowers = 0;
};

}
