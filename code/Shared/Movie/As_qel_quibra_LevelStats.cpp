#include "Shared/Movie/As_qel_quibra_LevelStats.h"

#include <algorithm>
#include "Flash/Action/ActionObject.h"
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

// The group methods look at ten levels whatever the group really holds.
constexpr int32_t c_levelsPerGroup = 10;

As_qel_quibra_LevelStats* statsOf(const CallArgs& ca, uint32_t argumentCount)
{
	if (ca.args.size() != argumentCount)
		return nullptr;
	return checkedCast<As_qel_quibra_LevelStats>(static_cast<Object*>(ca.self));
}

ActionValue result(int64_t value)
{
	return ActionValue(float(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
}

// 100 times the part over the whole, in integers; 0 for an empty whole. Wide, so that damaged data cannot overflow.
int64_t percentage(int64_t part, int64_t whole)
{
	return whole != 0 ? (100 * part) / whole : 0;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.As_qel_quibra_LevelStats", As_qel_quibra_LevelStats, korvane::flash::ActionClass)

As_qel_quibra_LevelStats::As_qel_quibra_LevelStats(GameEnvironment* gameEnvironment)
	: ActionClass(L"LevelStats")
	, m_gameEnvironment(gameEnvironment)
{
}

As_qel_quibra_LevelStats::~As_qel_quibra_LevelStats() = default;

ActionValue As_qel_quibra_LevelStats::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

void As_qel_quibra_LevelStats::createPrototype()
{
	Ref<ActionObject> prototype = new ActionObject();
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	const struct
	{
		const wchar_t* name;
		void (*method)(CallArgs&);
	} methods[] = {
		{ L"getSavedFlowers", &LevelStats_getSavedFlowers },
		{ L"getSavedPixelation", &LevelStats_getSavedPixelation },
		{ L"getSavedScore", &LevelStats_getSavedScore },
		{ L"getTotalFlowersGroup", &LevelStats_getTotalFlowersGroup },
		{ L"getTakenFlowersGroup", &LevelStats_getTakenFlowersGroup },
		{ L"getTotalLevelsGroup", &LevelStats_getTotalLevelsGroup },
		{ L"getTakenLevelsGroup", &LevelStats_getTakenLevelsGroup },
		{ L"getPixelationGroup", &LevelStats_getPixelationGroup },
		{ L"getScoreGroup", &LevelStats_getScoreGroup },
		{ L"getCurrentTheme", &LevelStats_getCurrentTheme },
		{ L"setCurrentTheme", &LevelStats_setCurrentTheme },
		{ L"getFirstUnplayedLevel", &LevelStats_getFirstUnplayedLevel },
		{ L"getCurrentGroup", &LevelStats_getCurrentGroup },
		{ L"getTotalPixelation", &LevelStats_getTotalPixelation },
		{ L"getTotalScore", &LevelStats_getTotalScore },
		{ L"getTotalFlowersTaken", &LevelStats_getTotalFlowersTaken },
		{ L"getTotalFlowersInWorld", &LevelStats_getTotalFlowersInWorld },
		{ L"getUnlockRequirement", &LevelStats_getUnlockRequirement },
		{ L"getSoundFxVolume", &LevelStats_getSoundFxVolume },
		{ L"getAmbientVolume", &LevelStats_getAmbientVolume },
		{ L"getMusicVolume", &LevelStats_getMusicVolume },
		{ L"setSoundFxVolume", &LevelStats_setSoundFxVolume },
		{ L"setAmbientVolume", &LevelStats_setAmbientVolume },
		{ L"setMusicVolume", &LevelStats_setMusicVolume },
		{ L"setRumbleEnabled", &LevelStats_setRumbleEnabled },
		{ L"getRumbleEnabled", &LevelStats_getRumbleEnabled },
	};
	for (const auto& method : methods)
		prototype->setMember(method.name, ActionValue(createNativeMethod(method.method)));
	setMember(L"prototype", ActionValue(prototype));
}

DynamicGameData* As_qel_quibra_LevelStats::gameData() const
{
	return m_gameEnvironment ? m_gameEnvironment->getGameData() : nullptr;
}

SaveGameData* As_qel_quibra_LevelStats::saveGame() const
{
	DynamicGameData* data = gameData();
	return data ? data->getSaveGameData() : nullptr;
}

const StaticGameInfo* As_qel_quibra_LevelStats::description() const
{
	return m_gameEnvironment ? m_gameEnvironment->getStaticGameInfo() : nullptr;
}

int32_t As_qel_quibra_LevelStats::levelIndex(int32_t group, int32_t level) const
{
	const StaticGameInfo* info = description();
	return info ? info->getLevelIndex(group, level) : 0;
}

int32_t As_qel_quibra_LevelStats::score(int32_t index) const
{
	const DynamicGameData* data = gameData();
	return data ? data->getScore(index) : 0;
}

int32_t As_qel_quibra_LevelStats::pixelated(int32_t index) const
{
	const DynamicGameData* data = gameData();
	return data ? data->getPixelatedBlocks(index) : 0;
}

void As_qel_quibra_LevelStats::LevelStats_getSavedFlowers(CallArgs& ca)
{
	const As_qel_quibra_LevelStats* self = statsOf(ca, 2);
	if (!self)
		return;
	const int32_t index = self->levelIndex(movieInteger(ca.args[0]), movieInteger(ca.args[1]));
	const DynamicGameData* data = self->gameData();
	ca.ret = result(data && self->score(index) != 0 ? data->getLevelFlowers(index) : 0);
}

void As_qel_quibra_LevelStats::LevelStats_getSavedPixelation(CallArgs& ca)
{
	const As_qel_quibra_LevelStats* self = statsOf(ca, 2);
	if (!self)
		return;
	const int32_t index = self->levelIndex(movieInteger(ca.args[0]), movieInteger(ca.args[1]));
	const DynamicGameData* data = self->gameData();
	ca.ret = result(percentage(self->pixelated(index), data ? data->getLevelPixels(index) : 0));
}

void As_qel_quibra_LevelStats::LevelStats_getSavedScore(CallArgs& ca)
{
	if (const As_qel_quibra_LevelStats* self = statsOf(ca, 2))
		ca.ret = result(self->score(self->levelIndex(movieInteger(ca.args[0]), movieInteger(ca.args[1]))));
}

void As_qel_quibra_LevelStats::LevelStats_getTotalFlowersGroup(CallArgs& ca)
{
	const As_qel_quibra_LevelStats* self = statsOf(ca, 1);
	if (!self)
		return;
	const int32_t group = movieInteger(ca.args[0]);
	const DynamicGameData* data = self->gameData();
	int64_t total = 0;
	for (int32_t level = 0; data && level < c_levelsPerGroup; ++level)
		total += data->getLevelFlowers(self->levelIndex(group, level));
	ca.ret = result(total);
}

void As_qel_quibra_LevelStats::LevelStats_getTakenFlowersGroup(CallArgs& ca)
{
	const As_qel_quibra_LevelStats* self = statsOf(ca, 1);
	if (!self)
		return;
	const int32_t group = movieInteger(ca.args[0]);
	const DynamicGameData* data = self->gameData();
	int64_t total = 0;
	for (int32_t level = 0; data && level < c_levelsPerGroup; ++level)
		total += data->getTakenFlowers(self->levelIndex(group, level));
	ca.ret = result(total);
}

void As_qel_quibra_LevelStats::LevelStats_getTotalLevelsGroup(CallArgs& ca)
{
	if (statsOf(ca, 1))
		ca.ret = result(c_levelsPerGroup);
}

void As_qel_quibra_LevelStats::LevelStats_getTakenLevelsGroup(CallArgs& ca)
{
	const As_qel_quibra_LevelStats* self = statsOf(ca, 1);
	if (!self)
		return;
	const int32_t group = movieInteger(ca.args[0]);
	int64_t taken = 0;
	for (int32_t level = 0; level < c_levelsPerGroup; ++level)
		taken += self->score(self->levelIndex(group, level)) != 0 ? 1 : 0;
	ca.ret = result(taken);
}

void As_qel_quibra_LevelStats::LevelStats_getPixelationGroup(CallArgs& ca)
{
	const As_qel_quibra_LevelStats* self = statsOf(ca, 1);
	if (!self)
		return;
	const int32_t group = movieInteger(ca.args[0]);
	const DynamicGameData* data = self->gameData();
	int64_t blocks = 0;
	int64_t pixels = 0;
	for (int32_t level = 0; data && level < c_levelsPerGroup; ++level)
	{
		const int32_t index = self->levelIndex(group, level);
		blocks += self->pixelated(index);
		pixels += data->getLevelPixels(index);
	}
	ca.ret = result(percentage(blocks, pixels));
}

void As_qel_quibra_LevelStats::LevelStats_getScoreGroup(CallArgs& ca)
{
	const As_qel_quibra_LevelStats* self = statsOf(ca, 1);
	if (!self)
		return;
	const int32_t group = movieInteger(ca.args[0]);
	int64_t total = 0;
	for (int32_t level = 0; level < c_levelsPerGroup; ++level)
		total += self->score(self->levelIndex(group, level));
	ca.ret = result(total);
}

void As_qel_quibra_LevelStats::LevelStats_getCurrentTheme(CallArgs& ca)
{
	if (const As_qel_quibra_LevelStats* self = statsOf(ca, 0))
	{
		const SaveGameData* save = self->saveGame();
		ca.ret = result(save ? save->m_currentTheme : 0);
	}
}

void As_qel_quibra_LevelStats::LevelStats_setCurrentTheme(CallArgs& ca)
{
	if (const As_qel_quibra_LevelStats* self = statsOf(ca, 1))
	{
		if (SaveGameData* save = self->saveGame())
			save->m_currentTheme = movieInteger(ca.args[0]);
	}
}

void As_qel_quibra_LevelStats::LevelStats_getFirstUnplayedLevel(CallArgs& ca)
{
	const As_qel_quibra_LevelStats* self = statsOf(ca, 1);
	if (!self)
		return;
	const int32_t group = movieInteger(ca.args[0]);
	int32_t first = 0;
	for (int32_t level = 0; level < c_levelsPerGroup; ++level)
	{
		if (self->score(self->levelIndex(group, level)) == 0)
		{
			first = level;
			break;
		}
	}
	ca.ret = result(first);
}

void As_qel_quibra_LevelStats::LevelStats_getCurrentGroup(CallArgs& ca)
{
	if (const As_qel_quibra_LevelStats* self = statsOf(ca, 0))
	{
		const SaveGameData* save = self->saveGame();
		ca.ret = result(save ? save->m_currentGroup : 0);
	}
}

void As_qel_quibra_LevelStats::LevelStats_getTotalPixelation(CallArgs& ca)
{
	const As_qel_quibra_LevelStats* self = statsOf(ca, 0);
	if (!self)
		return;
	const StaticGameInfo* info = self->description();
	const DynamicGameData* data = self->gameData();
	const int32_t count = info ? info->getLevelStatCount() : 0;
	int64_t blocks = 0;
	int64_t pixels = 0;
	for (int32_t index = 0; data && index < count; ++index)
	{
		blocks += self->pixelated(index);
		pixels += data->getLevelPixels(index);
	}
	ca.ret = result(percentage(blocks, pixels));
}

void As_qel_quibra_LevelStats::LevelStats_getTotalScore(CallArgs& ca)
{
	const As_qel_quibra_LevelStats* self = statsOf(ca, 0);
	if (!self)
		return;
	const StaticGameInfo* info = self->description();
	const int32_t count = info ? info->getLevelStatCount() : 0;
	int64_t total = 0;
	for (int32_t index = 0; index < count; ++index)
		total += self->score(index);
	ca.ret = result(total);
}

void As_qel_quibra_LevelStats::LevelStats_getTotalFlowersTaken(CallArgs& ca)
{
	if (const As_qel_quibra_LevelStats* self = statsOf(ca, 0))
	{
		const DynamicGameData* data = self->gameData();
		ca.ret = result(data ? data->getTotalTakenFlowers() : 0);
	}
}

void As_qel_quibra_LevelStats::LevelStats_getTotalFlowersInWorld(CallArgs& ca)
{
	const As_qel_quibra_LevelStats* self = statsOf(ca, 0);
	if (!self)
		return;
	const StaticGameInfo* info = self->description();
	const DynamicGameData* data = self->gameData();
	const int32_t count = info ? info->getLevelStatCount() : 0;
	int64_t total = 0;
	for (int32_t index = 0; data && index < count; ++index)
		total += data->getLevelFlowers(index);
	ca.ret = result(total);
}

void As_qel_quibra_LevelStats::LevelStats_getUnlockRequirement(CallArgs& ca)
{
	if (const As_qel_quibra_LevelStats* self = statsOf(ca, 1))
	{
		const StaticGameInfo* info = self->description();
		ca.ret = result(info ? info->getUnlockRequirement(ca.args[0].asString()) : 0);
	}
}

void As_qel_quibra_LevelStats::LevelStats_getSoundFxVolume(CallArgs& ca)
{
	if (const As_qel_quibra_LevelStats* self = statsOf(ca, 0))
	{
		const SaveGameData* save = self->saveGame();
		ca.ret = ActionValue(save ? save->m_soundFxVolume : 0.0f);
	}
}

void As_qel_quibra_LevelStats::LevelStats_getAmbientVolume(CallArgs& ca)
{
	if (const As_qel_quibra_LevelStats* self = statsOf(ca, 0))
	{
		const SaveGameData* save = self->saveGame();
		ca.ret = ActionValue(save ? save->m_ambientVolume : 0.0f);
	}
}

void As_qel_quibra_LevelStats::LevelStats_getMusicVolume(CallArgs& ca)
{
	if (const As_qel_quibra_LevelStats* self = statsOf(ca, 0))
	{
		const SaveGameData* save = self->saveGame();
		ca.ret = ActionValue(save ? save->m_musicVolume : 0.0f);
	}
}

void As_qel_quibra_LevelStats::LevelStats_setSoundFxVolume(CallArgs& ca)
{
	if (const As_qel_quibra_LevelStats* self = statsOf(ca, 1))
	{
		if (SaveGameData* save = self->saveGame())
			save->m_soundFxVolume = movieNumber(ca.args[0]);
	}
}

void As_qel_quibra_LevelStats::LevelStats_setAmbientVolume(CallArgs& ca)
{
	if (const As_qel_quibra_LevelStats* self = statsOf(ca, 1))
	{
		if (SaveGameData* save = self->saveGame())
			save->m_ambientVolume = movieNumber(ca.args[0]);
	}
}

void As_qel_quibra_LevelStats::LevelStats_setMusicVolume(CallArgs& ca)
{
	if (const As_qel_quibra_LevelStats* self = statsOf(ca, 1))
	{
		if (SaveGameData* save = self->saveGame())
			save->m_musicVolume = movieNumber(ca.args[0]);
	}
}

void As_qel_quibra_LevelStats::LevelStats_setRumbleEnabled(CallArgs& ca)
{
	if (const As_qel_quibra_LevelStats* self = statsOf(ca, 1))
	{
		if (SaveGameData* save = self->saveGame())
			save->m_rumbleEnabled = movieInteger(ca.args[0]) == 1;
	}
}

void As_qel_quibra_LevelStats::LevelStats_getRumbleEnabled(CallArgs& ca)
{
	if (const As_qel_quibra_LevelStats* self = statsOf(ca, 0))
	{
		const SaveGameData* save = self->saveGame();
		ca.ret = result(save && save->m_rumbleEnabled ? 1 : 0);
	}
}

Ref<As_qel_quibra_LevelStats> createLevelStatsClass(GameEnvironment* gameEnvironment)
{
	Ref<As_qel_quibra_LevelStats> levelStats = new As_qel_quibra_LevelStats(gameEnvironment);
	levelStats->createPrototype();
	return levelStats;
}

}
