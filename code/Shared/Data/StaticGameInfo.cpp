/*
 * Reads the stored game description together with its per-level statistics and answers lookups on
 * both. Two numberings meet here: a group with a level inside it, and the global number that
 * indexes the statistics and the arrays of a new save game. On reading, serialize refuses a record
 * count that differs from the level count, which keeps the two in step. The lookups also answer
 * when there is no description.
 */
#include <algorithm>
#include "Core/Guid.h"
#include "Core/Log/Log.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/ValueObjectMember.h"
#include "Core/Serialization/VectorMember.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/LevelInfo.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/StaticGameInfo.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.StaticGameInfo", 0, StaticGameInfo, ISerializable)

StaticGameInfo::StaticGameInfo() = default;

StaticGameInfo::~StaticGameInfo() = default;

bool StaticGameInfo::serialize(ISerializer& s)
{
	if (!(s >> ObjectRefMember<GameInfo>(L"GameInfo", m_gameInfo)))
		return false;
	if (!(s >> VectorMember<LevelStat, ValueObjectMember<LevelStat>>(L"StaticLevelStats", m_levelStats)))
		return false;

	// Checked only after both members are in, because the level count comes from the groups.
	// Without a description that count is 0, so a single record is enough to refuse the read.
	if (s.getDirection() == Direction::Read && getLevelCount() != getLevelStatCount())
	{
		log::error << L"Unable to read game description; " << getLevelStatCount() << L" level statistics for " << getLevelCount() << L" levels" << Endl;
		return false;
	}
	return true;
}

int32_t StaticGameInfo::getLevelCount() const
{
	if (!m_gameInfo)
		return 0;
	// Summed in 64 bits, so the total can be capped at INT32_MAX instead of wrapping.
	int64_t count = 0;
	for (const LevelGroup* group : m_gameInfo->m_levelGroups)
	{
		if (group)
			count += group->m_levelInfos.size();
	}
	return count <= INT32_MAX ? int32_t(count) : INT32_MAX;
}

int32_t StaticGameInfo::getLevelIndex(int32_t group, int32_t level) const
{
	if (!m_gameInfo || group < 0 || uint32_t(group) >= m_gameInfo->m_levelGroups.size())
		return 0;
	// Adds the sizes of the groups before this one: with groups of 10, 8 and 12 levels, group 2
	// and level 3 give 3 + 10 + 8 = 21. The level is not compared with its group's size, so a
	// larger one runs on into the next group's numbers.
	int64_t index = level;
	for (int32_t i = 0; i < group; ++i)
	{
		if (const LevelGroup* levelGroup = m_gameInfo->m_levelGroups[uint32_t(i)])
			index += levelGroup->m_levelInfos.size();
	}
	return int32_t(std::clamp<int64_t>(index, INT32_MIN, INT32_MAX));
}

bool StaticGameInfo::findLevel(const Guid& guid, int32_t& outGroup, int32_t& outLevel) const
{
	if (!m_gameInfo)
		return false;
	const RefArray<LevelGroup>& groups = m_gameInfo->m_levelGroups;
	for (uint32_t i = 0; i < groups.size(); ++i)
	{
		if (!groups[i])
			continue;
		const RefArray<LevelInfo>& levels = groups[i]->m_levelInfos;
		for (uint32_t j = 0; j < levels.size(); ++j)
		{
			// A null level is passed over but keeps its index, just as getLevelCount counts it.
			if (levels[j] && levels[j]->m_guid == guid)
			{
				outGroup = int32_t(i);
				outLevel = int32_t(j);
				return true;
			}
		}
	}
	return false;
}

LevelStat StaticGameInfo::getLevelStat(int32_t level) const
{
	if (level < 0 || size_t(level) >= m_levelStats.size())
		return LevelStat();
	return m_levelStats[size_t(level)];
}

int32_t StaticGameInfo::getUnlockRequirement(const std::wstring& name) const
{
	if (!m_gameInfo)
		return 0;
	for (const Unlockable& unlockable : m_gameInfo->m_unlockables)
	{
		if (unlockable.m_name == name)
			return unlockable.m_flowers;
	}
	return 0;
}

Ref<SaveGameData> StaticGameInfo::createSaveGame() const
{
	Ref<SaveGameData> saveGame = new SaveGameData();
	if (m_gameInfo)
	{
		saveGame->m_ambientVolume = m_gameInfo->m_defaultAmbientVolume;
		saveGame->m_soundFxVolume = m_gameInfo->m_defaultSoundFxVolume;
		saveGame->m_musicVolume = m_gameInfo->m_defaultMusicVolume;
	}
	// Sized by the records; after a successful read that equals the level count, so a global level
	// number fits these arrays.
	saveGame->m_score.assign(m_levelStats.size(), 0);
	saveGame->m_pixelatedBlocks.assign(m_levelStats.size(), 0);
	return saveGame;
}

}
