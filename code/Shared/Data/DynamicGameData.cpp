/*
 * Answers questions about progress from two sources: results that live in the save game object and
 * are read and changed there directly, and pixel and flower counts copied from the description on
 * construction. Taken flowers are not saved but derived: the constructor rebuilds them from the
 * saved scores and setScore keeps them in step. The three local arrays share one size, while the
 * save game's arrays may be longer.
 */
#include <algorithm>
#include "Core/Assert.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/StaticGameInfo.h"

namespace game
{

using namespace korvane;

namespace
{

int32_t at(const std::vector<int32_t>& values, int32_t index)
{
	return (index >= 0 && size_t(index) < values.size()) ? values[size_t(index)] : 0;
}

// Summed wide: scores from a damaged save game must not overflow.
int32_t sum(const std::vector<int32_t>& values, size_t from = 0, size_t to = SIZE_MAX)
{
	int64_t total = 0;
	// The end is cut to the array: with 25 scores, group 2 asks for 20 up to 30 and adds 20 to 24.
	// A start past the end adds nothing.
	for (size_t i = from; i < std::min(to, values.size()); ++i)
		total += values[i];
	return int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

}

DynamicGameData::DynamicGameData(SaveGameData* saveGameData, const StaticGameInfo* staticGameInfo)
:	m_saveGame(saveGameData)
{
	KORVANE_ASSERT(saveGameData);

	const size_t count = staticGameInfo ? staticGameInfo->m_levelStats.size() : 0;
	m_levelPixels.assign(count, 0);
	m_takenFlowers.assign(count, 0);
	m_levelFlowers.assign(count, 0);
	// The local arrays are sized before this return, so without a save game they hold zeros and
	// the level getters still work.
	if (!m_saveGame)
		return;

	// Results of an older or shorter save game are extended with zeros; longer ones are kept.
	if (m_saveGame->m_score.size() < count)
		m_saveGame->m_score.resize(count, 0);
	if (m_saveGame->m_pixelatedBlocks.size() < count)
		m_saveGame->m_pixelatedBlocks.resize(count, 0);

	for (size_t i = 0; i < count; ++i)
	{
		const LevelStat& stat = staticGameInfo->m_levelStats[i];
		m_levelPixels[i] = stat.m_pixels;
		m_levelFlowers[i] = stat.m_flowers;
		if (m_saveGame->m_score[i] > 0)
			m_takenFlowers[i] = m_levelFlowers[i];
	}
}

DynamicGameData::~DynamicGameData() = default;

int32_t DynamicGameData::getScore(int32_t level) const
{
	return m_saveGame ? at(m_saveGame->m_score, level) : 0;
}

void DynamicGameData::setScore(int32_t level, int32_t score)
{
	if (!m_saveGame || level < 0 || size_t(level) >= m_saveGame->m_score.size())
		return;
	// Replaces the saved score even by a lower one; keeping the best is up to the caller, as
	// completeLevel does with std::max.
	m_saveGame->m_score[size_t(level)] = score;
	// A save game longer than the description has scores past the flower arrays, hence this second
	// test. Both flower arrays have the same size, so one test covers them.
	if (size_t(level) < m_takenFlowers.size())
		m_takenFlowers[size_t(level)] = m_levelFlowers[size_t(level)];
}

int32_t DynamicGameData::getPixelatedBlocks(int32_t level) const
{
	return m_saveGame ? at(m_saveGame->m_pixelatedBlocks, level) : 0;
}

void DynamicGameData::setPixelatedBlocks(int32_t level, int32_t count)
{
	if (!m_saveGame || level < 0 || size_t(level) >= m_saveGame->m_pixelatedBlocks.size())
		return;
	m_saveGame->m_pixelatedBlocks[size_t(level)] = count;
}

int32_t DynamicGameData::getLevelPixels(int32_t level) const
{
	return at(m_levelPixels, level);
}

int32_t DynamicGameData::getLevelFlowers(int32_t level) const
{
	return at(m_levelFlowers, level);
}

int32_t DynamicGameData::getTakenFlowers(int32_t level) const
{
	return at(m_takenFlowers, level);
}

int32_t DynamicGameData::getTotalScore() const
{
	return m_saveGame ? sum(m_saveGame->m_score) : 0;
}

int32_t DynamicGameData::getTotalPixelatedBlocks() const
{
	return m_saveGame ? sum(m_saveGame->m_pixelatedBlocks) : 0;
}

int32_t DynamicGameData::getTotalPixels() const
{
	return sum(m_levelPixels);
}

int32_t DynamicGameData::getTotalTakenFlowers() const
{
	return sum(m_takenFlowers);
}

int32_t DynamicGameData::getCompletedLevelCount() const
{
	if (!m_saveGame)
		return 0;
	return int32_t(std::count_if(m_saveGame->m_score.begin(), m_saveGame->m_score.end(), [](int32_t score) { return score != 0; }));
}

int32_t DynamicGameData::getGroupScore(int32_t group) const
{
	if (!m_saveGame || group < 0)
		return 0;
	const size_t first = size_t(group) * LevelsPerGroup;
	return sum(m_saveGame->m_score, first, first + LevelsPerGroup);
}

bool DynamicGameData::isGroupCompleted(int32_t group) const
{
	if (!m_saveGame || group < 0)
		return false;
	const int64_t first = int64_t(group) * LevelsPerGroup;
	for (int64_t level = first; level < first + LevelsPerGroup; ++level)
	{
		// A level number past the end of the array counts as not completed: with 25 scores, group
		// 2 fails at 25 even if 20 to 24 all have one.
		if (size_t(level) >= m_saveGame->m_score.size() || m_saveGame->m_score[size_t(level)] == 0)
			return false;
	}
	return true;
}

bool DynamicGameData::isGameCompleted() const
{
	// Without the size test, begin() + 10 would step past the end of a shorter array.
	if (!m_saveGame || m_saveGame->m_score.size() < size_t(LevelsPerGroup))
		return false;
	return std::all_of(m_saveGame->m_score.begin() + LevelsPerGroup, m_saveGame->m_score.end(), [](int32_t score) { return score != 0; });
}

}
