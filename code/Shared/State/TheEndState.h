#pragma once

#include <cstdint>
#include <vector>
#include "Core/Guid.h"
#include "Core/Ref.h"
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

namespace korvane::scene
{
class Scene;
}

namespace korvane::sound
{
class Sound;
class SoundChannel;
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

class GameEnvironment;
class InputState;

/*! The end sequence, played once the game is completed for the first time: the end movie over
 * one of two 3D scenes, the one its "PlayScene" command names ("0" the first, "1" the second, any
 * other none), with the end sound. Confirming (action 13) leads back to the front end through the
 * unload state.
 */
class TheEndState : public palisar::IState
{
	KORVANE_RTTI_CLASS;

public:
	static const korvane::Guid EndMovieGuid;
	static const korvane::Guid FirstSceneGuid;
	static const korvane::Guid SecondSceneGuid;
	static const korvane::Guid EndSoundGuid;

	TheEndState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment);

	~TheEndState() override;

	void enter() override;

	void leave() override;

	int32_t update(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const palisar::IUpdateInfo& info) override;

	int32_t build(uint32_t frame, const palisar::IUpdateInfo& info) override;

	bool render(uint32_t frame, const palisar::IUpdateInfo& info) override;

	bool take(const palisar::IAction* action) override;

	korvane::flash::FlashMoviePlayer* getMoviePlayer() const { return m_moviePlayer; }

	//! The scene shown, or null.
	korvane::scene::Scene* getCurrentScene() const { return m_currentScene; }

	korvane::scene::Scene* getFirstScene() const;

	korvane::scene::Scene* getSecondScene() const;

	float getSceneTime() const { return m_sceneTime; }

	korvane::sound::SoundChannel* getSoundChannel() const { return m_soundChannel; }

private:
	korvane::Ref<palisar::IEnvironment> m_environment;
	korvane::Ref<GameEnvironment> m_gameEnvironment;
	korvane::Ref<InputState> m_inputState;
	korvane::Ref<korvane::world::WorldRenderer> m_worldRenderer;
	korvane::world::WorldRenderView m_worldRenderView;
	korvane::Ref<korvane::world::PostProcess> m_postProcess;
	korvane::Ref<korvane::render::RenderTargetSet> m_postProcessTargets;
	korvane::Ref<korvane::flash::AccDisplayRenderer> m_movieRenderer;
	korvane::Ref<korvane::flash::FlashMoviePlayer> m_moviePlayer;
	korvane::resource::ResourceRef<korvane::flash::FlashMovie> m_endMovie;
	korvane::resource::ResourceRef<korvane::scene::Scene> m_firstScene;
	korvane::resource::ResourceRef<korvane::scene::Scene> m_secondScene;
	korvane::Ref<korvane::scene::Scene> m_currentScene;
	float m_sceneTime = 0.0f;
	korvane::resource::ResourceRef<korvane::sound::Sound> m_endSound;
	korvane::Ref<korvane::sound::SoundChannel> m_soundChannel;
	//! Per frame index: whether build gave the world renderer a scene. Each entry is written by build and read by render of that frame only.
	std::vector<uint8_t> m_builtFrames;
	//! Between enter and leave.
	bool m_entered = false;
};

}
