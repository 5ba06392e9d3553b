#pragma once

#include <string>
#include "Core/Guid.h"
#include "Core/Serialization/ISerializable.h"

namespace game
{

//! One level of a group: its names, its 2D-mode flag and the GUID of its level scene.
class LevelInfo : public korvane::ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(korvane::ISerializer& s) override;

	std::wstring m_name;
	std::wstring m_hint;
	bool m_twoDmode = false;
	//! The level's `LevelSceneData` asset.
	korvane::Guid m_guid;
};

}
