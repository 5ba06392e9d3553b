#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Flash/Action/ActionClass.h"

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

	//! The player's progress, or null without a game environment.
	DynamicGameData* getGameData() const;

	//! Null without a save game.
	SaveGameData* getSaveGame() const;

	const StaticGameInfo* getDescription() const;

	//! The global level number of level l of group g; 0 for a group outside the description.
	int32_t getLevelIndex(int32_t group, int32_t level) const;

protected:
	void createPrototype() override;

private:
	friend korvane::Ref<As_qel_quibra_LevelStats> createLevelStatsClass(GameEnvironment* gameEnvironment);

	korvane::Ref<GameEnvironment> m_gameEnvironment;
};

//! A new LevelStats class over the game environment, with its prototype built.
korvane::Ref<As_qel_quibra_LevelStats> createLevelStatsClass(GameEnvironment* gameEnvironment);

}
