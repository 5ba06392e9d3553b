#pragma once

#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace game
{

class GameContext;

/*! The movie class "Game" (qel.quibra.Game) of a level's head-up movie: the game parameters of
 * the running level, which level, group and theme is played and its best score, and the listeners
 * told when the score display must be refreshed. Scripts call its methods on the class itself;
 * the methods find the class through "this". A method called with another argument count than it
 * takes does nothing and gives undefined.
 */
class As_qel_quibra_Game : public korvane::flash::ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	explicit As_qel_quibra_Game(GameContext* gameContext);

	~As_qel_quibra_Game() override;

	//! Undefined: the class is not meant to be instantiated.
	korvane::flash::ActionValue construct(korvane::flash::ActionContext* context, const korvane::flash::ActionValueArray& args) override;

	/*! Calls "onScoreUpdate" of every listener, in order, with the listener as "this" and no
	 * arguments; listeners without such a function are skipped. Listeners added or removed by a
	 * handler count from the next notification on.
	 */
	void notifyScoreUpdate(korvane::flash::ActionContext* context) const;

	GameContext* getGameContext() const { return m_gameContext; }

	const korvane::RefArray<korvane::flash::ActionObject>& getListeners() const { return m_listeners; }

protected:
	void createPrototype() override;

private:
	friend korvane::Ref<As_qel_quibra_Game> createGameClass(GameContext* gameContext);

	korvane::Ref<GameContext> m_gameContext;
	korvane::RefArray<korvane::flash::ActionObject> m_listeners;

	//! Group and level of the level being played; 0 and 0 when the description does not hold it.
	void findLevel(int32_t& outGroup, int32_t& outLevel) const;

	static void Game_addListener(korvane::flash::CallArgs& ca);
	static void Game_removeListener(korvane::flash::CallArgs& ca);
	static void Game_setParameter(korvane::flash::CallArgs& ca);
	static void Game_getParameter(korvane::flash::CallArgs& ca);
	static void Game_getCurrentHighScore(korvane::flash::CallArgs& ca);
	static void Game_getCurrentLevel(korvane::flash::CallArgs& ca);
	static void Game_getCurrentGroup(korvane::flash::CallArgs& ca);
	static void Game_getCurrentTheme(korvane::flash::CallArgs& ca);
};

//! A new Game class over the level's game context, with its prototype built and no listeners.
korvane::Ref<As_qel_quibra_Game> createGameClass(GameContext* gameContext);

}
