#pragma once

#include "Core/Guid.h"
#include "Core/Ref.h"
#include "Framework/State/IState.h"
#include "Resource/ResourceRef.h"
#include "Shared/State/LoadingScreen.h"

namespace korvane::flash
{
class FlashMoviePlayer;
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

class GameEnvironment;
class GameState;
class LevelSceneData;
class MusicPlayer;
class Parameters;

/*! Plays the loading movie while a "Loader" thread builds a level's scene: the theme's scene with
 * the level entity, the level's own entities and its scene controller added to its root group.
 * The main thread polls the thread without waiting and takes the scene only once the thread has
 * ended; the game state follows half a second after the movie fades out. A level that cannot be
 * built is reported ("Unable to load scene") and leads back through the unload state.
 *
 * It also starts the level group's music, on the player handed in or on one of its own, and
 * hands the player on to the game state. So it does with the stop counts of the level's scripts:
 * a level played again goes on with those of its last load (ScriptStopScope). The top levels of the
 * scripts the loader makes share the load's script time (ScriptContextFactory::Load), so the level
 * shows within seconds whatever they do.
 */
class LoadState : public palisar::IState
{
	KORVANE_RTTI_CLASS;

public:
	LoadState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment, Parameters* parameters, bool orthographic,
		const korvane::Guid& levelGuid, MusicPlayer* musicPlayer = nullptr, korvane::script::ScriptStopScope* scriptStops = nullptr);

	~LoadState() override;

	void enter() override;

	void leave() override;

	int32_t update(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const palisar::IUpdateInfo& info) override;

	int32_t build(uint32_t frame, const palisar::IUpdateInfo& info) override;

	bool render(uint32_t frame, const palisar::IUpdateInfo& info) override;

	bool take(const palisar::IAction* action) override;

	korvane::flash::FlashMoviePlayer* getMoviePlayer() const { return m_loadingScreen.getMoviePlayer(); }

	MusicPlayer* getMusicPlayer() const { return m_musicPlayer; }

	korvane::script::ScriptStopScope* getScriptStops() const { return m_scriptStops; }

	const korvane::Guid& getLevelGuid() const { return m_levelGuid; }

	bool isOrthographic() const { return m_orthographic; }

	//! The theme scene the last loader built on.
	const korvane::Guid& getThemeSceneGuid() const { return m_themeScene.getGuid(); }

private:
	korvane::Ref<palisar::IEnvironment> m_environment;
	korvane::Ref<GameEnvironment> m_gameEnvironment;
	korvane::Ref<Parameters> m_parameters;
	bool m_orthographic;
	korvane::Guid m_levelGuid;
	// Written by the loader body only; read by the main thread once the thread has ended.
	korvane::resource::ResourceRef<korvane::scene::Scene> m_themeScene;
	korvane::resource::ResourceRef<LevelSceneData> m_levelSceneData;
	korvane::Ref<korvane::scene::Scene> m_scene;
	korvane::Ref<MusicPlayer> m_musicPlayer;
	korvane::Ref<korvane::script::ScriptStopScope> m_scriptStops;
	LoadingScreen m_loadingScreen;

	void loader();
};

}
