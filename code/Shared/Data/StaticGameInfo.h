#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"
#include "Shared/Data/LevelStat.h"

namespace korvane
{
class Guid;
}

namespace game
{

class GameInfo;
class SaveGameData;

/*! The static game description as stored: the game description proper and one statistics
 * record per level, in global level order. Read once at start-up and shared read-only.
 *
 * The global level number of a level is its index over all groups in order; the per-level
 * arrays of the save game and the level results use it.
 */
class StaticGameInfo : public korvane::ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	StaticGameInfo();

	~StaticGameInfo() override;

	/*! Reading refuses a description whose statistics records do not match its levels one to
	 * one, so that no per-level array is indexed past its records.
	 */
	bool serialize(korvane::ISerializer& s) override;

	//! Null when the stored object had none.
	GameInfo* getGameInfo() const { return m_gameInfo; }

	//! Levels of all groups; a null group counts as a group without levels.
	int32_t getLevelCount() const;

	//! The global level number; 0 without a description or for a group outside the groups.
	int32_t getLevelIndex(int32_t group, int32_t level) const;

	/*! The first level, in group then level order, whose GUID has the same bytes; the out-values
	 * are left alone when there is none.
	 */
	bool findLevel(const korvane::Guid& guid, int32_t& outGroup, int32_t& outLevel) const;

	//! A copy of the level's record; an empty record for a number outside the records.
	LevelStat getLevelStat(int32_t level) const;

	int32_t getLevelStatCount() const { return int32_t(m_levelStats.size()); }

	//! The flowers of the first unlockable of that name (exact comparison); 0 when none has it.
	int32_t getUnlockRequirement(const std::wstring& name) const;

	//! A save game for a new player: the description's default volumes, one zero result per level record.
	korvane::Ref<SaveGameData> createSaveGame() const;

	korvane::Ref<GameInfo> m_gameInfo;
	std::vector<LevelStat> m_levelStats;
};

}
