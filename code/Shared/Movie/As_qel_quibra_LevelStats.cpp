/*
 * Answers the menus' questions about progress and saved options. A script call arrives at one of
 * the free functions below, which checks the argument count and "this" through statsOf, reads the
 * game data, save game or description, and returns a number as a float. Levels are addressed by a
 * global number, which the description works out from group and level. Readers of one level's
 * value, such as score, are also passed to sumGroup and sumAll, so single values and totals share
 * them. Nothing is cached: the environment is asked afresh on each call.
 */
#include "Shared/Movie/As_qel_quibra_LevelStats.h"

#include <algorithm>
#include <type_traits>
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/CallArgs.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Movie/MovieArguments.h"

using namespace korvane;
using namespace korvane::flash;

namespace game
{
namespace
{

using LevelStats = As_qel_quibra_LevelStats;

// The group methods look at ten levels whatever the group really holds.
constexpr int32_t c_levelsPerGroup = 10;

//! The class the method was called on, when it was given exactly the argument count.
const LevelStats* statsOf(const CallArgs& ca, uint32_t argumentCount)
{
	// Tested first, so that a handler that gets a non-null result may index ca.args up to its
	// count.
	if (ca.args.size() != argumentCount)
		return nullptr;
	return checkedCast<LevelStats>(static_cast<Object*>(ca.self));
}

// Clamps before the conversion: a sum of 3000000000 is held at the int32_t limit. The float is
// exact for whole numbers up to 16777216 and may be rounded beyond that.
ActionValue result(int64_t value)
{
	return ActionValue(float(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
}

// 100 times the part over the whole, in integers; 0 for an empty whole. Wide, so that damaged data cannot overflow.
int64_t percentage(int64_t part, int64_t whole)
{
	// The division drops the fraction: 2 of 3 gives 66, and 299 of 300 gives 99.
	return whole != 0 ? (100 * part) / whole : 0;
}

// Per-level values by global level number; 0 outside the arrays and without data.
int32_t score(const LevelStats* stats, int32_t index)
{
	const DynamicGameData* data = stats->getGameData();
	return data ? data->getScore(index) : 0;
}

int32_t pixelated(const LevelStats* stats, int32_t index)
{
	const DynamicGameData* data = stats->getGameData();
	return data ? data->getPixelatedBlocks(index) : 0;
}

int32_t levelPixels(const LevelStats* stats, int32_t index)
{
	const DynamicGameData* data = stats->getGameData();
	return data ? data->getLevelPixels(index) : 0;
}

int32_t levelFlowers(const LevelStats* stats, int32_t index)
{
	const DynamicGameData* data = stats->getGameData();
	return data ? data->getLevelFlowers(index) : 0;
}

int32_t takenFlowers(const LevelStats* stats, int32_t index)
{
	const DynamicGameData* data = stats->getGameData();
	return data ? data->getTakenFlowers(index) : 0;
}

// Gives 1 or 0 so that summing it over a group counts the levels with a score.
int32_t isScored(const LevelStats* stats, int32_t index)
{
	return score(stats, index) != 0 ? 1 : 0;
}

using PerLevel = int32_t (*)(const LevelStats*, int32_t);

// Over the ten levels of the group.
int64_t sumGroup(const LevelStats* stats, int32_t group, PerLevel value)
{
	// 64 bits wide, so ten int32_t values cannot overflow it; the callers clamp through result at
	// the end.
	int64_t sum = 0;
	for (int32_t level = 0; level < c_levelsPerGroup; ++level)
		sum += value(stats, stats->getLevelIndex(group, level));
	return sum;
}

// Over the description's level records.
int64_t sumAll(const LevelStats* stats, PerLevel value)
{
	// The description sets how many records are read, while the values come from the game data;
	// without a description the sum is 0.
	const StaticGameInfo* description = stats->getDescription();
	const int32_t count = description ? description->getLevelStatCount() : 0;
	int64_t sum = 0;
	for (int32_t index = 0; index < count; ++index)
		sum += value(stats, index);
	return sum;
}

//! A method of one group argument whose result is the sum of a per-level value over the group.
template <PerLevel Value>
void groupSum(CallArgs& ca)
{
	if (const LevelStats* stats = statsOf(ca, 1))
		ca.ret = result(sumGroup(stats, movieInteger(ca.args[0]), Value));
}

//! A method without arguments whose result is the sum of a per-level value over the whole game.
template <PerLevel Value>
void totalSum(CallArgs& ca)
{
	if (const LevelStats* stats = statsOf(ca, 0))
		ca.ret = result(sumAll(stats, Value));
}

//! A getter and a setter of a number kept in the save game.
template <typename T, T SaveGameData::*Member>
void getSaved(CallArgs& ca)
{
	if (const LevelStats* stats = statsOf(ca, 0))
	{
		// Without a save game the result is T(), which is 0, and not undefined.
		const SaveGameData* saveGame = stats->getSaveGame();
		ca.ret = ActionValue(float(saveGame ? saveGame->*Member : T()));
	}
}

template <typename T, T SaveGameData::*Member>
void setSaved(CallArgs& ca)
{
	const LevelStats* stats = statsOf(ca, 1);
	SaveGameData* saveGame = stats ? stats->getSaveGame() : nullptr;
	// A wrong argument count, a foreign "this" and a missing save game all end here without a
	// change.
	if (!saveGame)
		return;
	// Volumes are plain numbers, not clamped; the theme is truncated.
	if constexpr (std::is_same_v<T, float>)
		saveGame->*Member = movieNumber(ca.args[0]);
	else
		saveGame->*Member = movieInteger(ca.args[0]);
}

void getSavedFlowers(CallArgs& ca)
{
	if (const LevelStats* stats = statsOf(ca, 2))
	{
		const int32_t index = stats->getLevelIndex(movieInteger(ca.args[0]), movieInteger(ca.args[1]));
		// Reports how many flowers the level holds, not how many were taken, and only once it has
		// a score: with 12 flowers, score 0 gives 0 and score 50 gives 12.
		ca.ret = result(score(stats, index) != 0 ? levelFlowers(stats, index) : 0);
	}
}

void getSavedPixelation(CallArgs& ca)
{
	if (const LevelStats* stats = statsOf(ca, 2))
	{
		const int32_t index = stats->getLevelIndex(movieInteger(ca.args[0]), movieInteger(ca.args[1]));
		// With 30 pixelated blocks and 120 level pixels this gives 25.
		ca.ret = result(percentage(pixelated(stats, index), levelPixels(stats, index)));
	}
}

void getSavedScore(CallArgs& ca)
{
	if (const LevelStats* stats = statsOf(ca, 2))
		ca.ret = result(score(stats, stats->getLevelIndex(movieInteger(ca.args[0]), movieInteger(ca.args[1]))));
}

void getTotalLevelsGroup(CallArgs& ca)
{
	// The argument must be there but is not read; the answer is 10 for every group.
	if (statsOf(ca, 1))
		ca.ret = result(c_levelsPerGroup);
}

void getPixelationGroup(CallArgs& ca)
{
	if (const LevelStats* stats = statsOf(ca, 1))
	{
		const int32_t group = movieInteger(ca.args[0]);
		// Sums first and divides once, so large levels weigh more: if just two levels have pixels,
		// with 5 of 10 and 0 of 90, the result is 5, not 25, the average of 50 and 0.
		ca.ret = result(percentage(sumGroup(stats, group, &pixelated), sumGroup(stats, group, &levelPixels)));
	}
}

void getFirstUnplayedLevel(CallArgs& ca)
{
	const LevelStats* stats = statsOf(ca, 1);
	if (!stats)
		return;
	const int32_t group = movieInteger(ca.args[0]);
	// Stays 0 when all ten levels have a score, the same answer as when level 0 has none.
	int32_t first = 0;
	for (int32_t level = 0; level < c_levelsPerGroup; ++level)
	{
		if (score(stats, stats->getLevelIndex(group, level)) == 0)
		{
			first = level;
			break;
		}
	}
	ca.ret = result(first);
}

void getTotalPixelation(CallArgs& ca)
{
	if (const LevelStats* stats = statsOf(ca, 0))
		ca.ret = result(percentage(sumAll(stats, &pixelated), sumAll(stats, &levelPixels)));
}

void getTotalFlowersTaken(CallArgs& ca)
{
	if (const LevelStats* stats = statsOf(ca, 0))
	{
		const DynamicGameData* data = stats->getGameData();
		// Takes the game data's own total instead of summing takenFlowers over the description's
		// records.
		ca.ret = result(data ? data->getTotalTakenFlowers() : 0);
	}
}

void getUnlockRequirement(CallArgs& ca)
{
	if (const LevelStats* stats = statsOf(ca, 1))
	{
		const StaticGameInfo* description = stats->getDescription();
		ca.ret = result(description ? description->getUnlockRequirement(ca.args[0].asString()) : 0);
	}
}

void setRumbleEnabled(CallArgs& ca)
{
	const LevelStats* stats = statsOf(ca, 1);
	// Only the integer 1 switches rumble on: true and 1.9 both convert to 1, while 2 switches it
	// off.
	if (SaveGameData* saveGame = stats ? stats->getSaveGame() : nullptr)
		saveGame->m_rumbleEnabled = movieInteger(ca.args[0]) == 1;
}

void getRumbleEnabled(CallArgs& ca)
{
	// A number, not a boolean.
	if (const LevelStats* stats = statsOf(ca, 0))
	{
		const SaveGameData* saveGame = stats->getSaveGame();
		ca.ret = result(saveGame && saveGame->m_rumbleEnabled ? 1 : 0);
	}
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.As_qel_quibra_LevelStats", As_qel_quibra_LevelStats, korvane::flash::ActionClass)

As_qel_quibra_LevelStats::As_qel_quibra_LevelStats(GameEnvironment* gameEnvironment)
	: ActionClass(L"LevelStats")
	, m_gameEnvironment(gameEnvironment)
{
}

// Defined here, where GameEnvironment is a complete type; the header only forward-declares it.
As_qel_quibra_LevelStats::~As_qel_quibra_LevelStats() = default;

ActionValue As_qel_quibra_LevelStats::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

DynamicGameData* As_qel_quibra_LevelStats::getGameData() const
{
	return m_gameEnvironment ? m_gameEnvironment->getGameData() : nullptr;
}

SaveGameData* As_qel_quibra_LevelStats::getSaveGame() const
{
	// The save game is reached through the game data, so without game data there is none either.
	DynamicGameData* data = getGameData();
	return data ? data->getSaveGameData() : nullptr;
}

const StaticGameInfo* As_qel_quibra_LevelStats::getDescription() const
{
	return m_gameEnvironment ? m_gameEnvironment->getStaticGameInfo() : nullptr;
}

int32_t As_qel_quibra_LevelStats::getLevelIndex(int32_t group, int32_t level) const
{
	const StaticGameInfo* description = getDescription();
	// A missing description gives 0, which is also the number of the first level record, so
	// callers cannot tell the two apart.
	return description ? description->getLevelIndex(group, level) : 0;
}

void As_qel_quibra_LevelStats::createPrototype()
{
	Ref<ActionObject> prototype = new ActionObject();
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	// Each row ties a script name to the function behind it. A function without a row cannot be
	// called from scripts, and changing a name breaks the movies that use it.
	const struct
	{
		const wchar_t* name;
		void (*method)(CallArgs&);
	} methods[] = {
		{ L"getSavedFlowers", &getSavedFlowers },
		{ L"getSavedPixelation", &getSavedPixelation },
		{ L"getSavedScore", &getSavedScore },
		{ L"getTotalFlowersGroup", &groupSum<&levelFlowers> },
		{ L"getTakenFlowersGroup", &groupSum<&takenFlowers> },
		{ L"getTotalLevelsGroup", &getTotalLevelsGroup },
		{ L"getTakenLevelsGroup", &groupSum<&isScored> },
		{ L"getPixelationGroup", &getPixelationGroup },
		{ L"getScoreGroup", &groupSum<&score> },
		{ L"getCurrentTheme", &getSaved<int32_t, &SaveGameData::m_currentTheme> },
		{ L"setCurrentTheme", &setSaved<int32_t, &SaveGameData::m_currentTheme> },
		{ L"getFirstUnplayedLevel", &getFirstUnplayedLevel },
		{ L"getCurrentGroup", &getSaved<int32_t, &SaveGameData::m_currentGroup> },
		{ L"getTotalPixelation", &getTotalPixelation },
		{ L"getTotalScore", &totalSum<&score> },
		{ L"getTotalFlowersTaken", &getTotalFlowersTaken },
		{ L"getTotalFlowersInWorld", &totalSum<&levelFlowers> },
		{ L"getUnlockRequirement", &getUnlockRequirement },
		{ L"getSoundFxVolume", &getSaved<float, &SaveGameData::m_soundFxVolume> },
		{ L"getAmbientVolume", &getSaved<float, &SaveGameData::m_ambientVolume> },
		{ L"getMusicVolume", &getSaved<float, &SaveGameData::m_musicVolume> },
		{ L"setSoundFxVolume", &setSaved<float, &SaveGameData::m_soundFxVolume> },
		{ L"setAmbientVolume", &setSaved<float, &SaveGameData::m_ambientVolume> },
		{ L"setMusicVolume", &setSaved<float, &SaveGameData::m_musicVolume> },
		{ L"setRumbleEnabled", &setRumbleEnabled },
		{ L"getRumbleEnabled", &getRumbleEnabled },
	};
	for (const auto& method : methods)
		prototype->setMember(method.name, ActionValue(createNativeMethod(method.method)));
	setMember(L"prototype", ActionValue(prototype));
}

Ref<As_qel_quibra_LevelStats> createLevelStatsClass(GameEnvironment* gameEnvironment)
{
	Ref<As_qel_quibra_LevelStats> levelStats = new As_qel_quibra_LevelStats(gameEnvironment);
	// The constructor does not do this; without it scripts would not find the methods in the
	// table.
	levelStats->createPrototype();
	return levelStats;
}

}
