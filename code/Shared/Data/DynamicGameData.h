#pragma once

#include <cstdint>
#include <vector>
#include "Core/Object.h"
#include "Core/Ref.h"

namespace game
{

class SaveGameData;
class StaticGameInfo;

/*! The player's progress over the save game: best score and pixelated count per level, the
 * flowers taken, group and game completion and the totals behind unlocks, achievements and
 * leaderboards. Levels are global level numbers; groups are taken to hold ten levels each, so
 * group g owns the numbers 10g to 10g+9.
 *
 * Getters answer 0 (or false) for anything outside the arrays; setters outside them do nothing.
 */
class DynamicGameData : public korvane::Object
{
public:
	static constexpr int32_t LevelsPerGroup = 10;

	//! Sizes the save game's results to the description's level records; the save game must not be null.
	DynamicGameData(SaveGameData* saveGameData, const StaticGameInfo* staticGameInfo);

	~DynamicGameData() override;

	SaveGameData* getSaveGameData() const { return m_saveGame; }

	int32_t getScore(int32_t level) const;

	//! Also takes the level's flowers, whatever the score.
	void setScore(int32_t level, int32_t score);

	int32_t getPixelatedBlocks(int32_t level) const;

	void setPixelatedBlocks(int32_t level, int32_t count);

	int32_t getLevelPixels(int32_t level) const;

	int32_t getLevelFlowers(int32_t level) const;

	int32_t getTakenFlowers(int32_t level) const;

	int32_t getTotalScore() const;

	int32_t getTotalPixelatedBlocks() const;

	int32_t getTotalPixels() const;

	int32_t getTotalTakenFlowers() const;

	//! Levels whose saved score is not 0.
	int32_t getCompletedLevelCount() const;

	int32_t getGroupScore(int32_t group) const;

	//! Every level of the group has a saved score.
	bool isGroupCompleted(int32_t group) const;

	/*! Every level from number 10 on has a saved score; the first group does not count. A game
	 * of exactly ten levels is completed at once.
	 */
	bool isGameCompleted() const;

private:
	korvane::Ref<SaveGameData> m_saveGame;
	std::vector<int32_t> m_levelPixels;
	std::vector<int32_t> m_takenFlowers;
	std::vector<int32_t> m_levelFlowers;
};

}
