#pragma once

#include <string>
#include "Core/RefArray.h"
#include "Core/Serialization/ISerializable.h"
#include "Shared/Data/MusicResources.h"

namespace game
{

class LevelInfo;

//! A group of levels in play order, with the group's music.
class LevelGroup : public korvane::ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	LevelGroup();

	~LevelGroup() override;

	//! Version 1 stored "levelsToUnlockNextGroup" where later versions store the music; it is read and dropped.
	bool serialize(korvane::ISerializer& s) override;

	std::wstring m_name;
	MusicResources m_musicResources;
	korvane::RefArray<LevelInfo> m_levelInfos;
};

}
