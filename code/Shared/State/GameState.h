#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include "Core/Guid.h"
#include "Core/Math/Transform.h"
#include "Core/Ref.h"
#include "Framework/State/IState.h"
#include "Resource/ResourceRef.h"
#include "Sound/Sound.h"
#include "World/WorldRenderView.h"

namespace korvane::flash
{
class AccDisplayRenderer;
class FlashMovie;
class FlashMoviePlayer;
}

namespace korvane::render
{
class RenderTargetSet;
}

namespace korvane::world
{
class PostProcess;
class WorldRenderer;
}

namespace korvane::scene
{
class Scene;
}

namespace korvane::script
{
class ScriptStopScope;
}

namespace palisar
{
class IEnvironment;
}

namespace game
{

class As_qel_quibra_Game;
class As_qel_quibra_LevelStats;
class GameContext;
class GameEntity;
class GameEnvironment;
class InputState;
class LevelEntity;
class MusicPlayer;
class Parameters;
class PostProcessEffect;

/*! The state in which a level is played: pause and menus through the head-up movie and its
 * commands, the level's and the entities' scripts, the player's step, the timed level events
 * ("StartGame", "DeathRestart", "LevelComplete"), the level completion with its scoring, and the
 * ways out (another level, the front end through the unload state, the end of the program).
 *
 * The level is drawn by a world renderer of the world server through the player camera, into
 * the scene's post-processing chain when it has one, with the head-up movie over it.
 *
 * The music player comes from the load state and goes on to the next level's load state: the
 * level's music follows its pixelation and is muffled behind the menus, which also blur the level.
 * The stop counts of the level's scripts go on to the load state only when it loads this level again.
 */
class GameState : public palisar::IState
{
	KORVANE_RTTI_CLASS;

public:
	//! The head-up movie.
	static const korvane::Guid HudMovieGuid;

	GameState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment, Parameters* parameters, korvane::scene::Scene* scene,
		const korvane::Guid& levelGuid, bool orthographic, MusicPlayer* musicPlayer = nullptr, korvane::script::ScriptStopScope* scriptStops = nullptr);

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

	//! The game context's timed level event; it fires when the delay has run out in running steps.
	const std::wstring& getPendingEvent() const;

	float getPendingDelay() const;

	GameContext* getGameContext() const { return m_gameContext; }

	Parameters* getParameters() const { return m_parameters; }

	korvane::flash::FlashMoviePlayer* getMoviePlayer() const { return m_moviePlayer; }

	MusicPlayer* getMusicPlayer() const { return m_musicPlayer; }

	//! Only when the scene's post-processing chain exists.
	PostProcessEffect* getPostProcessEffect() const { return m_postProcessEffect; }

	//! The head-up movie's "qel.quibra.Game"; null without a movie.
	As_qel_quibra_Game* getMovieGame() const { return m_movieGame; }

	bool isMenuShown() const { return m_menuShown; }

	korvane::world::WorldRenderer* getWorldRenderer() const { return m_worldRenderer; }

	const korvane::world::WorldRenderView& getWorldRenderView() const { return m_worldRenderView; }

	//! The view's size at enter; 320 by 200 for an orthographic level.
	int32_t getViewWidth() const { return m_viewWidth; }

	int32_t getViewHeight() const { return m_viewHeight; }

	bool isTheEndPending() const { return m_theEndPending; }

private:
	korvane::Ref<palisar::IEnvironment> m_environment;
	korvane::Ref<GameEnvironment> m_gameEnvironment;
	korvane::Ref<Parameters> m_parameters;
	korvane::Ref<GameContext> m_gameContext;
	korvane::Ref<InputState> m_inputState;
	korvane::Ref<korvane::render::RenderTargetSet> m_postProcessTargets;
	korvane::Ref<korvane::world::WorldRenderer> m_worldRenderer;
	korvane::world::WorldRenderView m_worldRenderView;
	korvane::Ref<korvane::world::PostProcess> m_postProcess;
	korvane::Ref<korvane::flash::AccDisplayRenderer> m_movieRenderer;
	korvane::Ref<korvane::flash::FlashMoviePlayer> m_moviePlayer;
	korvane::Ref<As_qel_quibra_Game> m_movieGame;
	korvane::Ref<As_qel_quibra_LevelStats> m_movieLevelStats;
	korvane::Ref<MusicPlayer> m_musicPlayer;
	korvane::Ref<korvane::script::ScriptStopScope> m_scriptStops;
	korvane::Ref<PostProcessEffect> m_postProcessEffect;
	korvane::resource::ResourceRef<korvane::sound::Sound> m_menuSounds[9];
	korvane::Ref<korvane::scene::Scene> m_scene;
	korvane::resource::ResourceRef<korvane::flash::FlashMovie> m_hudMovie;
	korvane::Guid m_levelGuid;
	int32_t m_viewWidth = 0;
	int32_t m_viewHeight = 0;
	bool m_orthographic;
	int32_t m_lastStars = -1;
	bool m_menuShown = false;
	bool m_unmuffled = false;
	bool m_guiShown = false;
	bool m_guiSceneUpdate = false;
	bool m_quitRequested = false;
	bool m_active = true;
	bool m_theEndPending = false;
	float m_previewTime = 0.0f;
	float m_inputEnableDelay = 0.0f;
	int32_t m_selectedGroup = 0;
	int32_t m_selectedLevel = 0;
	//! The oldest command taken from the head-up movie and not run yet; the later ones wait in the player's bounded queue.
	std::optional<std::pair<std::wstring, std::wstring>> m_movieCommand;

	void createWorldRenderer();

	void createPerspectiveView(int32_t width, int32_t height);

	void createMovie();

	//! The game context with the player, and the level's place in the game.
	void createGameContext();

	//! The level's and its entities' init events, the flowers they count, and the player camera.
	void initLevel();

	void createPlayerCamera();

	//! The ball's position and heading, as its controller holds them.
	bool getPlayerTransform(korvane::Transform& outTransform) const;

	void runningSteps(palisar::IUpdateControl& control, const palisar::IUpdateInfo& info);

	void pausedSteps(palisar::IUpdateControl& control, const palisar::IUpdateInfo& info);

	void movieStep(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const palisar::IUpdateInfo& info);

	//! Whether the movie's commands run in this update: while paused or while a timed event counts down, unless the free camera is on.
	bool movieCommandsRun(const palisar::IUpdateControl& control) const;

	//! Takes the movie's oldest command unless one is taken already; whether one is.
	bool takeMovieCommand();

	void playMovie(const wchar_t* label);

	//! Plays a menu's label with the state's keys latched until released.
	void openMenu(const wchar_t* label);

	//! Lets the movie's Game class tell its listeners to refresh the score display.
	void notifyScoreUpdate();

	void setResumedScoreShow();
};

}
