/*
 * Plays the end sequence: a movie over one of two scenes, with sound, until the confirm action
 * requests the unload state. Entering acquires the parts one by one and goes on without those that
 * fail, so later code tests them before use. Each update steps the movie, lets its commands choose
 * the scene and advances that scene's clock. Build records movie and scene under a frame index and
 * notes whether a scene was included; render reads the note for the same index. Leaving releases
 * the resources in a fixed order.
 */
#include "Core/Log/Log.h"
#include "Flash/Acc/AccDisplayRenderer.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Framework/IAudioServer.h"
#include "Framework/IEnvironment.h"
#include "Framework/IInputServer.h"
#include "Framework/IRenderServer.h"
#include "Framework/IResourceServer.h"
#include "Framework/IWorldServer.h"
#include "Framework/State/IStateManager.h"
#include "Framework/State/IUpdateInfo.h"
#include "Render/IRenderView.h"
#include "Render/RenderTargetSet.h"
#include "Resource/IResourceManager.h"
#include "Scene/Scene.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Input/InputState.h"
#include "Shared/State/WorldFrame.h"
#include "Shared/State/TheEndState.h"
#include "Shared/State/UnloadState.h"
#include "Sound/Sound.h"
#include "Sound/SoundChannel.h"
#include "Sound/SoundSystem.h"
#include "World/Entity/IEntityManager.h"
#include "World/Entity/NullEntity.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessParams.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/WorldRenderer.h"
#include "World/WorldViewPerspective.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.TheEndState", TheEndState, palisar::IState)

const Guid TheEndState::EndMovieGuid(L"{DC90F9EF-EE1B-3641-8F1D-E46BC659DB47}");
const Guid TheEndState::FirstSceneGuid(L"{0B24D816-1368-264F-AA74-8B838E2025E4}");
const Guid TheEndState::SecondSceneGuid(L"{498135B1-97D8-1A4E-B85C-F7C36BE01294}");
const Guid TheEndState::EndSoundGuid(L"{72D3FBF4-9F60-2342-A839-8ABB0E5A5A81}");

namespace
{

// A quarter of pi, which is 45 degrees in radians.
const float FieldOfView = 0.7853982f;
const int32_t ActionConfirm = 13;

// Gives null at the first missing link, so enter and leave can call it without checking the
// environment.
resource::IResourceManager* getResourceManager(palisar::IEnvironment* environment)
{
	palisar::IResourceServer* resourceServer = environment ? environment->getResourceServer() : nullptr;
	return resourceServer ? resourceServer->getResourceManager() : nullptr;
}

render::IRenderView* getRenderView(palisar::IEnvironment* environment)
{
	palisar::IRenderServer* renderServer = environment ? environment->getRenderServer() : nullptr;
	return renderServer ? renderServer->getRenderView() : nullptr;
}

}

TheEndState::TheEndState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment)
:	m_environment(environment)
,	m_gameEnvironment(gameEnvironment)
{
}

TheEndState::~TheEndState()
{
	// Covers a state destroyed while still entered; after a normal leave the flag is false and the
	// teardown does not run twice.
	if (m_entered)
		leave();
}

scene::Scene* TheEndState::getFirstScene() const
{
	return m_firstScene.get();
}

scene::Scene* TheEndState::getSecondScene() const
{
	return m_secondScene.get();
}

void TheEndState::enter()
{
	// Set before anything is acquired, so the destructor also undoes an enter that obtained only
	// some of its parts.
	m_entered = true;
	resource::IResourceManager* resourceManager = getResourceManager(m_environment);
	palisar::IRenderServer* renderServer = m_environment ? m_environment->getRenderServer() : nullptr;
	palisar::IWorldServer* worldServer = m_environment ? m_environment->getWorldServer() : nullptr;
	palisar::IAudioServer* audioServer = m_environment ? m_environment->getAudioServer() : nullptr;
	render::IRenderSystem* renderSystem = renderServer ? renderServer->getRenderSystem() : nullptr;
	render::IRenderView* renderView = getRenderView(m_environment);
	const int32_t width = renderView ? renderView->getWidth() : 0;
	const int32_t height = renderView ? renderView->getHeight() : 0;
	const int32_t frameCount = worldServer ? worldServer->getFrameCount() : 1;

	// Whatever is missing is left out.
	m_firstScene = FirstSceneGuid;
	m_secondScene = SecondSceneGuid;
	m_endMovie = EndMovieGuid;
	m_endSound = EndSoundGuid;
	// A handle binds even when its resource cannot be made: what counts is the object it holds.
	if (!resourceManager || !resourceManager->bind(m_firstScene) || !m_firstScene.get())
		log::error << L"Unable to bind first end scene" << Endl;
	if (!resourceManager || !resourceManager->bind(m_secondScene) || !m_secondScene.get())
		log::error << L"Unable to bind second end scene" << Endl;
	if (!resourceManager || !resourceManager->bind(m_endMovie) || !m_endMovie.get())
		log::error << L"Unable to bind Flash movie" << Endl;
	// The sound's failure is not logged; the handle is tested again before playing.
	if (resourceManager)
		resourceManager->bind(m_endSound);

	// The scenes' renderer, with the world server's own entity renderers only.
	scene::Scene* firstScene = m_firstScene.get();
	// One renderer serves both scenes and takes its settings from the first. If the first scene is
	// missing, the second is not drawn either.
	Ref<world::WorldRenderSettings> settings = firstScene ? firstScene->getWorldRenderSettings() : nullptr;
	if (settings && worldServer && renderServer)
		m_worldRenderer = worldServer->createWorldRenderer(settings, nullptr);
	if (m_worldRenderer)
	{
		world::WorldViewPerspective perspective;
		perspective.width = width;
		perspective.height = height;
		perspective.aspect = renderServer->getAspectRatio();
		perspective.fov = FieldOfView;
		// Fills the member view once with size, aspect and field of view; build later changes just
		// its camera matrix and times.
		m_worldRenderer->createRenderView(perspective, m_worldRenderView);
	}

	// Post-processing of the first scene, without the blur.
	Ref<world::PostProcessSettings> postProcessSettings = firstScene ? firstScene->getPostProcessSettings() : nullptr;
	// The first scene's settings are applied to whichever scene is shown. A render system implies
	// a render server here, so the server is used below without a test.
	if (postProcessSettings && renderSystem)
	{
		m_postProcess = new world::PostProcess();
		// The offscreen target is made only once the post process exists: 16-bit float channels
		// when the settings require high range, 8-bit channels otherwise.
		if (m_postProcess->create(postProcessSettings, resourceManager, renderSystem, uint32_t(width), uint32_t(height)))
			m_postProcessTargets = renderServer->createOffscreenTarget(
				postProcessSettings->getRequireHighRange() ? render::TfR16G16B16A16F : render::TfR8G8B8A8, true);
		else
		{
			m_postProcess->destroy();
			m_postProcess = nullptr;
		}
	}

	// The end movie over the scenes, which are drawn first.
	if (renderSystem)
	{
		m_movieRenderer = new flash::AccDisplayRenderer();
		// The last argument is false so that the movie does not clear the view, which would wipe
		// out the scene beneath it.
		if (!m_movieRenderer->create(resourceManager, renderSystem, float(width), float(height), uint32_t(frameCount), false))
		{
			m_movieRenderer->destroy();
			m_movieRenderer = nullptr;
		}
	}
	// The player is made even when the renderer is null, because its commands choose the scene.
	// Without a player m_currentScene stays null and no scene is drawn.
	if (m_endMovie.get())
	{
		m_moviePlayer = new flash::FlashMoviePlayer(m_movieRenderer);
		if (!m_moviePlayer->create(m_endMovie.get()))
		{
			log::error << L"Unable to create Flash movie player" << Endl;
			m_moviePlayer = nullptr;
		}
	}

	// The end sound.
	sound::SoundSystem* soundSystem = audioServer ? audioServer->getSoundSystem() : nullptr;
	if (soundSystem && m_endSound.get())
		m_soundChannel = soundSystem->play(m_endSound.get(), 0, true);

	// Created whatever else failed, since update uses it without a test; update therefore needs
	// enter to have run.
	m_inputState = new InputState();
	// One slot per frame index and at least one: a count of 3 gives indexes 0 to 2. They start at
	// 0, so render skips the world until build has marked a slot.
	m_builtFrames.assign(size_t(frameCount > 0 ? frameCount : 1), 0);
	m_currentScene = nullptr;
	m_sceneTime = 0.0f;
}

void TheEndState::leave()
{
	m_entered = false;
	// Playback stops before the sound is flushed and its handle cleared below.
	if (m_soundChannel)
	{
		m_soundChannel->stop();
		m_soundChannel = nullptr;
	}

	// Must run before m_environment is dropped at the end, because the manager is reached through
	// it.
	if (resource::IResourceManager* resourceManager = getResourceManager(m_environment))
	{
		for (const Guid& guid : { FirstSceneGuid, SecondSceneGuid, EndMovieGuid, EndSoundGuid })
			resourceManager->flush(guid);
	}

	// The player was constructed with the renderer, so it is destroyed first.
	if (m_moviePlayer)
	{
		m_moviePlayer->destroy();
		m_moviePlayer = nullptr;
	}
	if (m_movieRenderer)
	{
		m_movieRenderer->destroy();
		m_movieRenderer = nullptr;
	}
	// The world renderer's frames hold it: destroyed before it is let go.
	if (m_postProcessTargets)
	{
		m_postProcessTargets->destroy();
		m_postProcessTargets = nullptr;
	}
	if (m_postProcess)
	{
		m_postProcess->destroy();
		m_postProcess = nullptr;
	}
	if (m_worldRenderer)
	{
		m_worldRenderer->destroy();
		m_worldRenderer = nullptr;
	}
	// Dropped before the scenes are destroyed, so that no member still points to a destroyed
	// scene.
	m_currentScene = nullptr;
	for (resource::ResourceRef<scene::Scene>* scene : { &m_firstScene, &m_secondScene })
	{
		// The local reference keeps the scene alive while destroy runs; the handle is then reset
		// to an empty guid.
		if (Ref<scene::Scene> held = scene->get())
			held->destroy();
		*scene = Guid();
	}
	m_endMovie = Guid();
	m_endSound = Guid();
	// With the environment gone a later enter would find no servers, so one object serves for one
	// run of the sequence.
	m_environment = nullptr;
	m_gameEnvironment = nullptr;
}

int32_t TheEndState::update(palisar::IStateManager* stateManager, palisar::IUpdateControl&, const palisar::IUpdateInfo& info)
{
	const float deltaTime = info.getSimulationDeltaTime();

	// The rest of the update runs all the same.
	palisar::IInputServer* inputServer = m_environment ? m_environment->getInputServer() : nullptr;
	if (inputServer && inputServer->getInputSystem())
		m_inputState->update(inputServer->getInputSystem());
	// The successor is built while both references are still held; leave sets them to null.
	if (m_inputState->isPressed(ActionConfirm))
		stateManager->enter(new UnloadState(m_environment, m_gameEnvironment));

	// The movie chooses the scene.
	if (m_moviePlayer && m_moviePlayer->progressFrame(deltaTime))
	{
		std::wstring command;
		std::wstring argument;
		// Drains the waiting commands, so the last PlayScene wins: "0" followed by "1" in one
		// update leaves the second scene current.
		while (m_moviePlayer->getFsCommand(command, argument))
		{
			if (command != L"PlayScene")
				continue;
			if (argument == L"0")
				m_currentScene = m_firstScene.get();
			else if (argument == L"1")
				m_currentScene = m_secondScene.get();
			else
				m_currentScene = nullptr;
			// Each PlayScene restarts the clock, even when it names the scene already shown.
			m_sceneTime = 0.0f;
		}
	}

	if (m_currentScene)
	{
		// The scene gets the time before the step is added: with steps of 0.02 the first update
		// sees 0 and the second 0.02.
		m_currentScene->update(m_sceneTime, deltaTime);
		m_sceneTime += deltaTime;
	}
	return UrOk;
}

int32_t TheEndState::build(uint32_t frame, const palisar::IUpdateInfo& info)
{
	// Done before the early return below, so the movie is recorded even when there is no scene.
	if (m_moviePlayer && m_movieRenderer)
	{
		m_movieRenderer->build(int32_t(frame), false);
		m_moviePlayer->renderFrame();
	}
	const bool withScene = m_currentScene && m_worldRenderer;
	// Written for both outcomes, so a 1 from an earlier use of the index cannot remain. An index
	// beyond the vector is not noted, and render then skips the world.
	if (frame < m_builtFrames.size())
		m_builtFrames[frame] = withScene ? 1 : 0;
	if (!withScene)
		return BrOk;

	// Without a "Camera" entity the view stays as it was.
	Ref<world::IEntityManager> entityManager = m_currentScene->getEntityManager();
	Ref<world::NullEntity> camera =
		entityManager ? checkedCast<world::NullEntity>(entityManager->getEntity(world::NullEntity::getClassTypeInfo(), L"Camera").ptr()) : nullptr;
	Transform cameraTransform;
	// The view matrix is the inverse of the camera's placement: an unrotated camera at z = -10
	// shifts the world by +10 along z.
	if (camera && camera->getTransform(cameraTransform))
		m_worldRenderView.setView(cameraTransform.toMatrix44().inverse());

	m_worldRenderView.setTimes(info.getStateTime(), info.getFrameDeltaTime(), info.getInterval());
	m_worldRenderer->build(m_worldRenderView, m_currentScene->getRootEntity(), int32_t(frame));
	return BrOk;
}

bool TheEndState::render(uint32_t frame, const palisar::IUpdateInfo& info)
{
	render::IRenderView* renderView = getRenderView(m_environment);
	if (!renderView)
		return true;
	// A frame built without a scene draws only the movie, not what the slot held before.
	if (frame < m_builtFrames.size() && m_builtFrames[frame])
		renderWorldFrame(renderView, m_worldRenderer, m_worldRenderView, m_postProcess, m_postProcessTargets, nullptr, int32_t(frame),
			info.getFrameDeltaTime());
	// Both are tested because build records the movie only when both exist; a renderer alone has
	// no recorded frame to draw.
	if (m_movieRenderer && m_moviePlayer)
		m_movieRenderer->render(renderView, int32_t(frame));
	return true;
}

bool TheEndState::take(const palisar::IAction*)
{
	return true;
}

}
