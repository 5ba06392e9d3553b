/*
 * Streams a level group: its name, then one member that depends on the data's version, then its
 * levels.
 */
#include "Core/Serialization/RefArrayMember.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/LevelInfo.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.LevelGroup", 2, LevelGroup, ISerializable)

LevelGroup::LevelGroup() = default;

LevelGroup::~LevelGroup() = default;

bool LevelGroup::serialize(ISerializer& s)
{
	if (!(s >> Member<std::wstring>(L"name", m_name)))
		return false;
	if (s.getVersion() < 2)
	{
		// The old count has to be taken out of the data, though nothing uses it, because the
		// levels follow it.
		int32_t levelsToUnlockNextGroup = 0;
		if (!(s >> Member<int32_t>(L"levelsToUnlockNextGroup", levelsToUnlockNextGroup)))
			return false;
	}
	else if (!(s >> MusicResourcesMember(L"musicResources", m_musicResources)))
		return false;
	return s >> RefArrayMember<LevelInfo>(L"levelInfos", m_levelInfos);
}

}
