#pragma once

#include <cstdint>
#include <string>
#include "Core/Math/Matrix44.h"
#include "Core/Ref.h"
#include "Flash/Action/ActionValue.h"
#include "Framework/State/IState.h"
#include "Resource/ResourceRef.h"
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

namespace korvane::resource
{
class IResourceHandle;
}

namespace korvane::scene
{
class Scene;
}

namespace korvane::sound
{
class Sound;
}

namespace korvane::world
{
class PostProcess;
class WorldRenderer;
}

namespace palisar
{
class IEnvironment;
}

namespace game
{

class FrontEndMusic;
class GameEnvironment;
class InputState;
class SwfMeshEntity;

/*! The front end: the front-end scene with the menu movie playing on its first movie-textured
 * mesh, an overlay movie for the fades, and the menu music. The menu movie drives the state
 * through FSCommands: menu sounds, the music, the choice of group and level, loading a level and
 * quitting. Loading and quitting fade the overlay out and take effect half a second later; in
 * between no input reaches the menu movie and no command is taken.
 *
 * The first front end of a run plays the intro: the scene's first 8 seconds at normal speed, with
 * the menu deaf to input until they are over or a menu key is pressed, which runs the rest eight
 * times faster. A front end entered from a level runs those 8 seconds in one.
 *
 * Numbers from the movie are checked: a fade time that is not a finite number switches the music
 * at once, and a group or level outside the game description is refused with a line on the error
 * log, keeping the choice before.
 */
class FrontEndState : public palisar::IState
{
	KORVANE_RTTI_CLASS;

public:
	//! Seconds of scene time the intro lasts.
	static constexpr float IntroLength = 8.0f;
	//! Scene speed once the intro is skipped or over.
	static constexpr float FastSpeed = 8.0f;
	//! Seconds from "LoadLevel" or "QuitGame" to the switch.
	static constexpr float FadeOutTime = 0.5f;

	//! Key codes of the menu movie's key events.
	enum MenuKey : int32_t
	{
		MkLeft = 37,
		MkUp = 38,
		MkRight = 39,
		MkDown = 40,
		MkCancel = 72,
		MkSelect = 74,
		MkConfirm = 75,
		MkBack = 76
	};

	FrontEndState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment, bool introFlag);

	~FrontEndState() override;

	void enter() override;

	void leave() override;

	//! 0 to go on, 2 after "QuitGame" has faded out, -1 when the front-end scene is lost.
	int32_t update(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const palisar::IUpdateInfo& info) override;

	int32_t build(uint32_t frame, const palisar::IUpdateInfo& info) override;

	bool render(uint32_t frame, const palisar::IUpdateInfo& info) override;

	bool take(const palisar::IAction* action) override;

	/*! Posts the menu actions pressed or released in the input state as key events of the
	 * movie: J, H, K, L for select, cancel, confirm and back, and the arrows. True when any
	 * event was posted.
	 */
	static bool feedMenuKeys(korvane::flash::FlashMoviePlayer* moviePlayer, const InputState* inputState);

	//! The view without a "Camera" entity at state time t: a slow sway around a fixed point.
	static korvane::Matrix44 defaultView(float time);

	//! The scene's first movie-textured mesh, or null.
	SwfMeshEntity* getMenuEntity() const;

	//! The player of the menu movie, or null.
	korvane::flash::FlashMoviePlayer* getMenuPlayer() const;

	korvane::flash::FlashMoviePlayer* getOverlayPlayer() const { return m_moviePlayer; }

	FrontEndMusic* getMusic() const { return m_musicPlayer; }

	korvane::scene::Scene* getScene() const { return m_scene; }

	palisar::IState* getNextState() const { return m_nextState; }

	const korvane::flash::ActionValue& getLevelStatsClass() const { return m_levelStatsClass; }

	//! Set for the first front end of the run.
	bool isIntro() const { return m_introFlag; }

	float getSceneTime() const { return m_sceneTime; }

	float getSceneSpeed() const { return m_sceneSpeed; }

	float getSwitchTime() const { return m_switchTime; }

	int32_t getSelectedGroup() const { return m_selectedGroup; }

	int32_t getSelectedLevel() const { return m_selectedLevel; }

private:
	//! What a command did to the rest of the update.
	enum CommandResult
	{
		CrNext,
		CrStopCommands,
		CrEndUpdate
	};

	korvane::Ref<palisar::IEnvironment> m_environment;
	korvane::Ref<GameEnvironment> m_gameEnvironment;
	korvane::Ref<FrontEndMusic> m_musicPlayer;
	korvane::Ref<korvane::world::WorldRenderer> m_worldRenderer;
	korvane::world::WorldRenderView m_worldRenderView;
	korvane::Ref<korvane::world::PostProcess> m_postProcess;
	korvane::Ref<korvane::render::RenderTargetSet> m_postProcessTargets;
	korvane::resource::ResourceRef<korvane::scene::Scene> m_menuScene;
	//! The scene's handle, to see a reloaded scene; the scene the state works with.
	korvane::Ref<korvane::resource::IResourceHandle> m_menuSceneHandle;
	korvane::Ref<korvane::scene::Scene> m_scene;
	korvane::Ref<korvane::flash::AccDisplayRenderer> m_movieRenderer;
	korvane::Ref<korvane::flash::FlashMoviePlayer> m_moviePlayer;
	korvane::resource::ResourceRef<korvane::flash::FlashMovie> m_overlayMovie;
	//! In the order "Enter", "Back", "Select", "Confirm", "Change", "Test", "FailLocked".
	korvane::resource::ResourceRef<korvane::sound::Sound> m_menuSounds[7];
	korvane::Ref<palisar::IState> m_nextState;
	korvane::Ref<InputState> m_inputState;
	korvane::flash::ActionValue m_levelStatsClass;
	bool m_introFlag;
	//! Between enter and leave.
	bool m_entered = false;
	//! The menu movie has run its first frame since enter.
	bool m_menuStarted = false;
	float m_sceneTime = 0.0f;
	float m_sceneSpeed = 1.0f;
	float m_switchTime = -1.0f;
	int32_t m_selectedGroup = 0;
	int32_t m_selectedLevel = 0;

	CommandResult command(const std::wstring& command, const std::wstring& argument, const palisar::IUpdateInfo& info);

	void playMenuSound(int32_t index);

	//! Moves the music towards a weight: at once, or as a crossfade when the text is a time of at least 0.000001 s.
	void setTune(float weight, const std::wstring& fadeTime);

	//! The number of levels of the group, or -1 when the description has no such group.
	int32_t getLevelCount(int32_t group) const;
};

}
