#pragma once

#include <cstdint>
#include <vector>
#include "Core/Serialization/ISerializable.h"

namespace game
{

/*! The player's persistent progress and preferences: last theme, group and level, the volumes,
 * the rumble switch, and the best score and most pixelated blocks per global level number.
 * Plain data; its users read and assign the members.
 */
class SaveGameData : public korvane::ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	//! Data stored before version 5 is not read: the object keeps the values it was made with.
	bool serialize(korvane::ISerializer& s) override;

	int32_t m_currentTheme = -1;
	//! Counted from the second group, which is 0.
	int32_t m_currentGroup = -1;
	int32_t m_currentLevel = -1;
	float m_ambientVolume = 1.0f;
	float m_soundFxVolume = 1.0f;
	float m_musicVolume = 1.0f;
	bool m_rumbleEnabled = true;
	//! 0 means no result.
	std::vector<int32_t> m_score;
	std::vector<int32_t> m_pixelatedBlocks;
};

}
