#pragma once

#include <cstdint>
#include <string>
#include "Core/Guid.h"
#include "Core/Ref.h"
#include "Framework/State/IState.h"
#include "Resource/ResourceRef.h"

namespace korvane::flash
{
class FlashMovie;
class FlashMoviePlayer;
}

namespace korvane::scene
{
class Scene;
}

namespace palisar
{
class IEnvironment;
}

namespace game
{

class GameContext;
class GameEntity;
class GameEnvironment;
class InputState;
class LevelEntity;
class Parameters;

/*! The state in which a level is played: pause and menus through the head-up movie and its
 * commands, the level's and the entities' scripts, the player's step, the timed level events
 * ("StartGame", "DeathRestart", "LevelComplete"), the level completion with its scoring, and the
 * ways out (another level, the front end through the unload state, the end of the program).
 *
 * Not here yet, as their parts of the game are not: the player camera (so nothing is built or
 * drawn, and there is no preview or camera view), the music player, the blur, the movie classes
 * of the head-up movie, the menu key feed and the end sequence (a first completion of the game
 * goes back through the unload state). The pending event and the parameters are kept here until
 * the game context carries them.
 */
class GameState : public palisar::IState
{
	KORVANE_RTTI_CLASS;

public:
	//! The head-up movie.
	static const korvane::Guid HudMovieGuid;

	GameState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment, Parameters* parameters, korvane::scene::Scene* scene,
		const korvane::Guid& levelGuid, bool orthographic);

	~GameState() override;

	void enter() override;

	void leave() override;

	//! 2 once the movie asked to quit the program, else 0.
	int32_t update(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const palisar::IUpdateInfo& info) override;

	int32_t build(uint32_t frame, const palisar::IUpdateInfo& info) override;

	bool render(uint32_t frame, const palisar::IUpdateInfo& info) override;

	bool take(const palisar::IAction* action) override;

	//! Runs one command of the head-up movie.
	void command(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const std::wstring& command, const std::wstring& argument);

	//! Records the finished run: results, save game, unlocks, achievements, leaderboards, win menu.
	void completeLevel();

	//! Sets the timed level event; it fires when the delay has run out in running steps.
	void freeze(float delay, const std::wstring& event);

	const std::wstring& getPendingEvent() const { return m_pendingEvent; }

	float getPendingDelay() const { return m_pendingDelay; }

	GameContext* getGameContext() const { return m_gameContext; }

	Parameters* getParameters() const { return m_parameters; }

	LevelEntity* getLevelEntity() const { return m_levelEntity; }

	korvane::flash::FlashMoviePlayer* getMoviePlayer() const { return m_moviePlayer; }

	bool isMenuShown() const { return m_menuShown; }

	bool isTheEndPending() const { return m_theEndPending; }

	//! The level's game entities: its blocks and pickups, the other game entities of its scene, the player.
	void getGameEntities(korvane::RefArray<GameEntity>& outEntities) const;

private:
	korvane::Ref<palisar::IEnvironment> m_environment;
	korvane::Ref<GameEnvironment> m_gameEnvironment;
	korvane::Ref<Parameters> m_parameters;
	korvane::Ref<GameContext> m_gameContext;
	korvane::Ref<InputState> m_inputState;
	korvane::Ref<korvane::flash::FlashMoviePlayer> m_moviePlayer;
	korvane::Ref<korvane::scene::Scene> m_scene;
	korvane::Ref<LevelEntity> m_levelEntity;
	korvane::resource::ResourceRef<korvane::flash::FlashMovie> m_hudMovie;
	korvane::Guid m_levelGuid;
	bool m_orthographic;
	std::wstring m_pendingEvent;
	float m_pendingDelay = 0.0f;
	int32_t m_lastStars = -1;
	bool m_menuShown = false;
	bool m_unmuffled = false;
	bool m_guiShown = false;
	bool m_guiSceneUpdate = false;
	bool m_quitRequested = false;
	bool m_active = true;
	bool m_theEndPending = false;
	float m_inputEnableDelay = 0.0f;
	int32_t m_selectedGroup = 0;
	int32_t m_selectedLevel = 0;

	void createGameContext();

	void runningSteps(palisar::IUpdateControl& control, const palisar::IUpdateInfo& info);

	void pausedSteps(palisar::IUpdateControl& control, const palisar::IUpdateInfo& info);

	void movieStep(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const palisar::IUpdateInfo& info);

	void playMovie(const wchar_t* label);

	void setResumedScoreShow();
};

}
