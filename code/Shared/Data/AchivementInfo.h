/*
 * Declares a plain record with public members; until it is filled, the rating is 0, the flag false
 * and the strings empty.
 */
#pragma once

#include <cstdint>
#include <string>
#include "Core/Serialization/ISerializable.h"

namespace game
{

//! The description of one achievement.
class AchivementInfo : public korvane::ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(korvane::ISerializer& s) override;

	std::wstring m_idName;
	std::wstring m_displayName;
	std::wstring m_description;
	uint32_t m_scoreRating = 0;
	bool m_hidden = false;
};

}
