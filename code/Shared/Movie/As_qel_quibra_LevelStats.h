#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace game
{

class DynamicGameData;
class GameEnvironment;
class SaveGameData;
class StaticGameInfo;

/*! The movie class "LevelStats" (qel.quibra.LevelStats): the player's progress and the options
 * kept in the save game, read and changed by the menus. Scripts call its methods on the class
 * itself; the methods find the class through "this", so a method kept by a script after its class
 * is gone does nothing. Every method requires exactly its argument count, else does nothing and
 * gives undefined. Changes stay in memory until the save game is next written.
 */
class As_qel_quibra_LevelStats : public korvane::flash::ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	explicit As_qel_quibra_LevelStats(GameEnvironment* gameEnvironment);

	~As_qel_quibra_LevelStats() override;

	//! Undefined: the class is not meant to be instantiated.
	korvane::flash::ActionValue construct(korvane::flash::ActionContext* context, const korvane::flash::ActionValueArray& args) override;

	GameEnvironment* getGameEnvironment() const { return m_gameEnvironment; }

protected:
	void createPrototype() override;

private:
	friend korvane::Ref<As_qel_quibra_LevelStats> createLevelStatsClass(GameEnvironment* gameEnvironment);

	korvane::Ref<GameEnvironment> m_gameEnvironment;

	DynamicGameData* gameData() const;
	SaveGameData* saveGame() const;
	const StaticGameInfo* description() const;
	int32_t levelIndex(int32_t group, int32_t level) const;
	int32_t score(int32_t index) const;
	int32_t pixelated(int32_t index) const;

	static void LevelStats_getSavedFlowers(korvane::flash::CallArgs& ca);
	static void LevelStats_getSavedPixelation(korvane::flash::CallArgs& ca);
	static void LevelStats_getSavedScore(korvane::flash::CallArgs& ca);
	static void LevelStats_getTotalFlowersGroup(korvane::flash::CallArgs& ca);
	static void LevelStats_getTakenFlowersGroup(korvane::flash::CallArgs& ca);
	static void LevelStats_getTotalLevelsGroup(korvane::flash::CallArgs& ca);
	static void LevelStats_getTakenLevelsGroup(korvane::flash::CallArgs& ca);
	static void LevelStats_getPixelationGroup(korvane::flash::CallArgs& ca);
	static void LevelStats_getScoreGroup(korvane::flash::CallArgs& ca);
	static void LevelStats_getCurrentTheme(korvane::flash::CallArgs& ca);
	static void LevelStats_setCurrentTheme(korvane::flash::CallArgs& ca);
	static void LevelStats_getFirstUnplayedLevel(korvane::flash::CallArgs& ca);
	static void LevelStats_getCurrentGroup(korvane::flash::CallArgs& ca);
	static void LevelStats_getTotalPixelation(korvane::flash::CallArgs& ca);
	static void LevelStats_getTotalScore(korvane::flash::CallArgs& ca);
	static void LevelStats_getTotalFlowersTaken(korvane::flash::CallArgs& ca);
	static void LevelStats_getTotalFlowersInWorld(korvane::flash::CallArgs& ca);
	static void LevelStats_getUnlockRequirement(korvane::flash::CallArgs& ca);
	static void LevelStats_getSoundFxVolume(korvane::flash::CallArgs& ca);
	static void LevelStats_getAmbientVolume(korvane::flash::CallArgs& ca);
	static void LevelStats_getMusicVolume(korvane::flash::CallArgs& ca);
	static void LevelStats_setSoundFxVolume(korvane::flash::CallArgs& ca);
	static void LevelStats_setAmbientVolume(korvane::flash::CallArgs& ca);
	static void LevelStats_setMusicVolume(korvane::flash::CallArgs& ca);
	static void LevelStats_setRumbleEnabled(korvane::flash::CallArgs& ca);
	static void LevelStats_getRumbleEnabled(korvane::flash::CallArgs& ca);
};

//! A new LevelStats class over the game environment, with its prototype built.
korvane::Ref<As_qel_quibra_LevelStats> createLevelStatsClass(GameEnvironment* gameEnvironment);

}
