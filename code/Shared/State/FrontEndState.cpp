/*
 * Runs the menu screen: a scene whose movie-textured mesh carries the menu, with an overlay movie
 * drawn on top for fades. enter() makes the resources, renderers and music, and leave() tears down
 * what must be made anew. Between them update() runs the commands the menu movie has issued, then
 * hands it new keys, then advances the scene. A command that leaves the menu only records
 * m_nextState and m_switchTime; a later update() acts on them once the fade is over. build()
 * prepares a frame and render() draws it.
 */
#include <cmath>
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Flash/Acc/AccDisplayRenderer.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Framework/Environment.h"
#include "Framework/IEnvironment.h"
#include "Framework/IInputServer.h"
#include "Framework/IRenderServer.h"
#include "Framework/IResourceServer.h"
#include "Framework/IWorldServer.h"
#include "Framework/State/FullScreenAction.h"
#include "Framework/State/IStateManager.h"
#include "Framework/State/IUpdateInfo.h"
#include "Framework/State/ReconfiguredAction.h"
#include "Render/Context/RenderContext.h"
#include "Render/IRenderSystem.h"
#include "Render/IRenderView.h"
#include "Render/RenderTargetSet.h"
#include "Resource/IResourceHandle.h"
#include "Resource/IResourceManager.h"
#include "Scene/Scene.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/LevelInfo.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/Entity/SwfMeshEntity.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Input/InputState.h"
#include "Shared/Parameters.h"
#include "Shared/State/WorldFrame.h"
#include "Shared/State/FrontEnd.h"
#include "Shared/State/FrontEndHooks.h"
#include "Shared/State/FrontEndState.h"
#include "Shared/State/LoadState.h"
#include "Sound/Sound.h"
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

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.FrontEndState", FrontEndState, palisar::IState)

namespace
{

// Pi / 4, which is 45 degrees in radians. enter() and the full-screen branch of take() must use
// the same angle, or the picture would change its zoom on a switch.
const float FieldOfView = 0.7853982f;
// One thirtieth of a second, by which enter() advances the overlay movie as soon as its player
// exists.
const float OverlayStartStep = 0.033333335f;

// Menu actions of the input state.
const int32_t ActionSelect = 3;
const int32_t ActionCancel = 4;
const int32_t ActionUp = 5;
const int32_t ActionDown = 6;
const int32_t ActionLeft = 7;
const int32_t ActionRight = 8;
const int32_t ActionUpAlt = 9;
const int32_t ActionDownAlt = 10;
const int32_t ActionLeftAlt = 11;
const int32_t ActionRightAlt = 12;
const int32_t ActionConfirm = 13;
const int32_t ActionBack = 14;

// The menu actions in the order the intro tests them.
const int32_t IntroActions[] = {
	ActionSelect, ActionCancel, ActionConfirm, ActionBack, ActionUp, ActionUpAlt, ActionDown, ActionDownAlt, ActionLeft, ActionLeftAlt,
	ActionRight, ActionRightAlt
};

struct MenuKeyLine
{
	// Either action gives the key. A key with one action names it twice, so feedMenuKeys() can
	// test both slots without a special case.
	int32_t actions[2];
	int32_t keyCode;
};

const MenuKeyLine MenuKeyLines[] = {
	{ { ActionSelect, ActionSelect }, FrontEndState::MkSelect },
	{ { ActionCancel, ActionCancel }, FrontEndState::MkCancel },
	{ { ActionConfirm, ActionConfirm }, FrontEndState::MkConfirm },
	{ { ActionBack, ActionBack }, FrontEndState::MkBack },
	{ { ActionUp, ActionUpAlt }, FrontEndState::MkUp },
	{ { ActionDown, ActionDownAlt }, FrontEndState::MkDown },
	{ { ActionLeft, ActionLeftAlt }, FrontEndState::MkLeft },
	{ { ActionRight, ActionRightAlt }, FrontEndState::MkRight },
};

// Menu sound commands, by the index of their sound.
const wchar_t* const MenuSoundCommands[] = {
	L"PlayMenuSoundEnter", L"PlayMenuSoundBack", L"PlayMenuSoundSelect", L"PlayMenuSoundConfirm", L"PlayMenuSoundChange", L"PlayMenuSoundTest",
	L"PlayMenuSoundFailLocked"
};

// Gives null as soon as one link of the chain is missing, so callers have a single pointer to
// test.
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

// The three rotations turn in the same cyclic sense: for a positive angle X carries y towards z, Y
// carries z towards x, and Z carries x towards y. That is why the minus sign sits in another place
// in rotationY. A quarter turn there gives (0, 0, -1) as the first triple, so x ends on -z.
Matrix44 rotationX(float angle)
{
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	return Matrix44(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

Matrix44 rotationY(float angle)
{
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	return Matrix44(c, 0.0f, -s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s, 0.0f, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

Matrix44 rotationZ(float angle)
{
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	return Matrix44(c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

}

FrontEndState::FrontEndState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment, bool introFlag)
:	m_environment(environment)
,	m_gameEnvironment(gameEnvironment)
,	m_introFlag(introFlag)
{
}

// Covers a state dropped without leave(). After a normal leave() the flag is false and nothing is
// torn down twice.
FrontEndState::~FrontEndState()
{
	if (m_entered)
		leave();
}

// A missing server, resource or setting leaves out the part that needs it and the rest is still
// made. Only the scene is essential, and its absence shows later, when update() returns UrFailed.
// The order matters: the scene comes before the menu player, which is looked up in it, and before
// the world renderer, which takes its settings from it.
void FrontEndState::enter()
{
	resource::IResourceManager* resourceManager = getResourceManager(m_environment);
	const GameInfo* gameInfo = m_gameEnvironment ? m_gameEnvironment->getStaticGameInfo()->getGameInfo() : nullptr;
	// Set before anything is made, so that the destructor also cleans up after an enter() that got
	// only part of the way.
	m_entered = true;

	// The overlay movie and the scene.
	m_overlayMovie = FrontEndMenuMovieGuid;
	// A handle binds even when its resource cannot be made: what counts is the object it holds.
	if (!resourceManager || !resourceManager->bind(m_overlayMovie) || !m_overlayMovie.get())
		log::error << L"Unable to bind Flash movie" << Endl;
	m_menuScene = FrontEndSceneGuid;
	// The handle is kept beside the reference so that update() can notice a reload: the handle
	// then holds another object than m_scene.
	m_menuSceneHandle = resourceManager ? resourceManager->bindHandle<scene::Scene>(FrontEndSceneGuid) : nullptr;
	if (m_menuSceneHandle && m_menuScene.setHandle(m_menuSceneHandle))
		m_scene = m_menuScene.get();
	else
		log::error << L"Unable to bind front-end scene" << Endl;

	// The menu sounds.
	if (gameInfo)
	{
		// The order must match MenuSoundCommands, because command() uses the position of the
		// matched name as the index into m_menuSounds. "PlayMenuSoundBack" is at position 1, for
		// example, and so must m_menuSoundBack be.
		const resource::ResourceRef<sound::Sound>* sounds[] = { &gameInfo->m_menuSoundEnter, &gameInfo->m_menuSoundBack, &gameInfo->m_menuSoundSelect,
			&gameInfo->m_menuSoundConfirm, &gameInfo->m_menuSoundChange, &gameInfo->m_menuSoundTest, &gameInfo->m_menuSoundFailLocked };
		for (size_t i = 0; i < 7; ++i)
		{
			m_menuSounds[i] = *sounds[i];
			if (resourceManager)
				resourceManager->bind(m_menuSounds[i]);
		}
	}

	// The music, made by the first enter and kept when entered again.
	if (!m_musicPlayer && getFrontEndHooks().createMusic)
	{
		m_musicPlayer = getFrontEndHooks().createMusic(m_environment);
		if (m_musicPlayer && gameInfo)
		{
			m_musicPlayer->setTracks(MusicResource(gameInfo->m_frontendMusicBegin, gameInfo->m_frontendMusicMenu));
			// The music starts mute with the loading sound as ambience. An update() that finds
			// save-game data turns this round: ambience to 0, music to the saved volume.
			m_musicPlayer->setMusicVolume(0.0f);
			m_musicPlayer->setAmbientSound(gameInfo->m_loadingSound);
			m_musicPlayer->setAmbientVolume(1.0f);
			Fade beginTune = m_musicPlayer->getCrossfade();
			// No fade time and weight 1, so the begin tune plays alone from the start.
			beginTune.fadeTo(0.0f, 1.0f);
			m_musicPlayer->setCrossfade(beginTune);
		}
	}

	// The view size.
	render::IRenderView* renderView = getRenderView(m_environment);
	render::Viewport viewport = renderView ? renderView->getViewport() : render::Viewport();
	// An empty viewport falls back to the size of the whole view, since the movie renderer, the
	// perspective and the post-processing below are sized from it.
	if (renderView && (viewport.width <= 0 || viewport.height <= 0))
	{
		viewport.width = renderView->getWidth();
		viewport.height = renderView->getHeight();
	}
	palisar::IRenderServer* renderServer = m_environment ? m_environment->getRenderServer() : nullptr;
	palisar::IWorldServer* worldServer = m_environment ? m_environment->getWorldServer() : nullptr;
	render::IRenderSystem* renderSystem = renderServer ? renderServer->getRenderSystem() : nullptr;
	const int32_t frameCount = worldServer ? worldServer->getFrameCount() : 1;

	// The overlay movie; without a renderer it still plays, for its fades' timing, and draws nothing.
	if (renderSystem)
	{
		m_movieRenderer = new flash::AccDisplayRenderer();
		if (!m_movieRenderer->create(resourceManager, renderSystem, float(viewport.width), float(viewport.height), uint32_t(frameCount), false))
		{
			// Cleared on failure so that the player below is made with a null renderer, and
			// build() and render() skip the overlay.
			m_movieRenderer->destroy();
			m_movieRenderer = nullptr;
		}
	}
	if (m_overlayMovie.get())
	{
		m_moviePlayer = new flash::FlashMoviePlayer(m_movieRenderer);
		if (m_moviePlayer->create(m_overlayMovie.get()))
			m_moviePlayer->progressFrame(OverlayStartStep);
		else
		{
			log::error << L"Unable to create Flash movie player" << Endl;
			m_moviePlayer = nullptr;
		}
	}

	// The menu movie's native classes.
	flash::FlashMoviePlayer* menuPlayer = getMenuPlayer();
	// Must happen before the scene's first update, which runs the menu movie's first frame;
	// classes offered later would be missing there.
	if (menuPlayer && getFrontEndHooks().offerMovieClasses)
		m_levelStatsClass = getFrontEndHooks().offerMovieClasses(menuPlayer, m_environment, m_gameEnvironment);

	// The world renderer and its view.
	if (m_scene && worldServer && renderServer)
	{
		Ref<world::WorldRenderSettings> settings = m_scene->getWorldRenderSettings();
		m_worldRenderer = settings ? worldServer->createWorldRenderer(settings, nullptr) : nullptr;
		if (m_worldRenderer)
		{
			world::WorldViewPerspective perspective;
			perspective.width = viewport.width;
			perspective.height = viewport.height;
			perspective.aspect = renderServer->getAspectRatio();
			perspective.fov = FieldOfView;
			m_worldRenderer->createRenderView(perspective, m_worldRenderView);
		}
	}

	// Post-processing, drawn straight into the view when it cannot be had.
	Ref<world::PostProcessSettings> postProcessSettings = m_scene ? m_scene->getPostProcessSettings() : nullptr;
	// The render system was fetched from the render server, so a system here means there is a
	// server for the offscreen target too.
	if (postProcessSettings && renderSystem)
	{
		m_postProcess = new world::PostProcess();
		if (m_postProcess->create(postProcessSettings, resourceManager, renderSystem, uint32_t(viewport.width), uint32_t(viewport.height)))
			m_postProcessTargets = renderServer->createOffscreenTarget(
				postProcessSettings->getRequireHighRange() ? render::TfR16G16B16A16F : render::TfR8G8B8A8, true);
		else
		{
			m_postProcess->destroy();
			m_postProcess = nullptr;
		}
	}

	if (!m_inputState)
		m_inputState = new InputState();
	// Makes the keys wait again, since entering anew brings a menu movie that has not run a frame.
	m_menuStarted = false;
	m_sceneTime = 0.0f;
	// Without the intro the scene runs through the intro stretch at FastSpeed, and update()
	// returns it to 1 at IntroLength. FastSpeed also opens the key gate in update(), so the menu
	// takes keys during that run.
	m_sceneSpeed = m_introFlag ? 1.0f : FastSpeed;
}

// Undoes enter() except for the music player, the input state and the menu sound references, which
// stay for the next enter(). Each object is tested first, so this also works after an incomplete
// enter().
void FrontEndState::leave()
{
	m_entered = false;
	if (m_scene)
	{
		m_scene->destroy();
		m_scene = nullptr;
	}
	m_menuScene = Guid();
	m_menuSceneHandle = nullptr;

	// The next enter reads these anew.
	if (resource::IResourceManager* resourceManager = getResourceManager(m_environment))
	{
		resourceManager->flush(FrontEndSceneGuid);
		resourceManager->flush(FrontEndMenuMovieGuid);
		for (const resource::ResourceRef<sound::Sound>& sound : m_menuSounds)
		{
			// Sounds never filled in, as when there was no game info, have no usable GUID to
			// flush.
			if (sound.getGuid().isValid() && !sound.getGuid().isNull())
				resourceManager->flush(sound.getGuid());
		}
	}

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
	if (m_moviePlayer)
	{
		// The player goes before the renderer it was made with.
		m_moviePlayer->destroy();
		m_moviePlayer = nullptr;
	}
	if (m_movieRenderer)
	{
		m_movieRenderer->destroy();
		m_movieRenderer = nullptr;
	}
	m_levelStatsClass = flash::ActionValue();
}

// Takes the first entity of this type in the scene, looked up afresh on each call so that a
// reloaded scene gives its own entity. The caller does not own the pointer and should not keep it
// across updates.
SwfMeshEntity* FrontEndState::getMenuEntity() const
{
	Ref<world::IEntityManager> entityManager = m_scene ? m_scene->getEntityManager() : nullptr;
	if (!entityManager)
		return nullptr;
	return checkedCast<SwfMeshEntity>(entityManager->getEntity(SwfMeshEntity::getClassTypeInfo(), 0u).ptr());
}

flash::FlashMoviePlayer* FrontEndState::getMenuPlayer() const
{
	SwfMeshEntity* entity = getMenuEntity();
	return entity ? entity->getMoviePlayer() : nullptr;
}

// Returns UrFailed when the scene is lost, UrExit when a fade ends with no next state, and UrOk
// otherwise.
int32_t FrontEndState::update(palisar::IStateManager* stateManager, palisar::IUpdateControl&, const palisar::IUpdateInfo& info)
{
	const float deltaTime = info.getSimulationDeltaTime();

	// A scene that was reloaded is taken anew; one that is lost ends the program.
	if (!m_scene || !m_menuSceneHandle || m_menuSceneHandle->get() != m_scene.ptr())
	{
		if (!m_menuSceneHandle || !m_menuScene.validate())
			return UrFailed;
		m_scene = m_menuScene.get();
	}

	if (m_musicPlayer)
		m_musicPlayer->update(deltaTime);
	// Advanced even while a switch is pending, because the fade that the switch waits for plays in
	// this movie.
	if (m_moviePlayer)
		m_moviePlayer->progressFrame(deltaTime);
	const SaveGameData* saveGame = m_gameEnvironment ? m_gameEnvironment->getGameData()->getSaveGameData() : nullptr;
	if (m_musicPlayer && saveGame)
	{
		// Written at each update, so a volume changed in the save-game data is picked up without
		// any notice to the music player.
		m_musicPlayer->setAmbientVolume(0.0f);
		m_musicPlayer->setMusicVolume(saveGame->m_musicVolume);
		m_musicPlayer->setSoundFxVolume(saveGame->m_soundFxVolume);
	}

	// The menu movie, while no switch is pending. Its answers to the keys before are run before
	// it is given the next ones.
	flash::FlashMoviePlayer* menuPlayer = getMenuPlayer();
	// A positive m_switchTime means a switch is pending. Further commands then stay unread, so a
	// second LoadLevel cannot replace the chosen state during the fade.
	if (menuPlayer && m_switchTime <= 0.0f)
	{
		std::wstring command;
		std::wstring argument;
		while (menuPlayer->getFsCommand(command, argument))
		{
			const CommandResult result = this->command(command, argument, info);
			// Skips the keys and the scene step for this one update; the following updates advance
			// the scene again while the fade plays.
			if (result == CrEndUpdate)
				return UrOk;
			if (result == CrStopCommands)
				break;
		}
	}

	// Keys are read only when the menu can take them; otherwise they wait in the input devices for
	// the menu's next update or the next screen: before the menu's first frame has run (its key
	// listener is made there, after the frame's key events), while it fades out, while options it
	// applied are about to rebuild it, and while the keys given to it wait for its next frame.
	palisar::IInputServer* inputServer = m_environment ? m_environment->getInputServer() : nullptr;
	// With another kind of environment the cast gives null, and no reconfigure is taken to be
	// pending.
	const palisar::Environment* environment = checkedCast<const palisar::Environment>(m_environment.ptr());
	const bool takesKeys = menuPlayer && m_menuStarted && m_switchTime <= 0.0f && !menuPlayer->hasWaitingEvents() &&
		!(environment && environment->isReconfigurePending());
	if (takesKeys && inputServer && inputServer->getInputSystem())
		m_inputState->update(inputServer->getInputSystem());
	else
		m_inputState->idle();

	if (takesKeys)
	{
		// The gate holds only while the intro runs at normal speed. It opens when a press raises
		// the speed to FastSpeed or when the scene time reaches IntroLength; from the next update
		// on, keys go to the menu.
		if (m_sceneSpeed < FastSpeed && m_sceneTime < IntroLength)
		{
			// The press that skips the intro is not passed on.
			for (int32_t action : IntroActions)
			{
				if (m_inputState->isPressed(action))
				{
					m_sceneSpeed = FastSpeed;
					break;
				}
			}
		}
		else
			feedMenuKeys(menuPlayer, m_inputState);
	}

	// The scene on its own clock; its first update runs the menu movie's first frame.
	const float sceneDelta = deltaTime * m_sceneSpeed;
	// The scene gets the time at the start of the step together with the step's length, so
	// m_sceneTime may grow only after this call.
	m_scene->update(m_sceneTime, sceneDelta);
	// Set after the scene update, so the earliest keys are read in the second update after
	// enter().
	m_menuStarted = menuPlayer != nullptr;
	m_sceneTime += sceneDelta;
	if (m_sceneTime >= IntroLength)
		m_sceneSpeed = 1.0f;

	// The switch after the fade.
	if (m_switchTime > 0.0f && info.getStateTime() >= m_switchTime)
	{
		// Back to "none pending", so that the switch fires once.
		m_switchTime = -1.0f;
		if (!m_nextState)
			return UrExit;
		stateManager->enter(m_nextState);
		m_nextState = nullptr;
	}
	return UrOk;
}

// CrNext goes on to the next command, CrStopCommands leaves the remaining ones for a later update,
// and CrEndUpdate ends the update because a switch was set. Unknown names fall through to CrNext
// and are ignored. A group or level that is not a number becomes 0.
FrontEndState::CommandResult FrontEndState::command(const std::wstring& command, const std::wstring& argument, const palisar::IUpdateInfo& info)
{
	for (int32_t i = 0; i < 7; ++i)
	{
		if (command == MenuSoundCommands[i])
		{
			playMenuSound(i);
			return CrNext;
		}
	}

	if (command == L"SetMenuTune")
		setTune(0.0f, argument);
	else if (command == L"SetBeginTune")
		setTune(1.0f, argument);
	// The pair is checked when a level is loaded: a menu may set the level before its group.
	else if (command == L"SetGroup")
		m_selectedGroup = core::parseInteger<int32_t>(argument).value_or(0);
	else if (command == L"SetLevel")
		m_selectedLevel = core::parseInteger<int32_t>(argument).value_or(0);
	else if (command == L"LoadLevel")
	{
		const GameInfo* gameInfo = m_gameEnvironment ? m_gameEnvironment->getStaticGameInfo()->getGameInfo() : nullptr;
		const LevelInfo* level = nullptr;
		// getLevelCount() gives -1 for a group that does not exist, so the test also guards the
		// group index: with three groups, group 9 and level 0 ask whether 0 < -1, and no level is
		// taken.
		if (gameInfo && m_selectedLevel >= 0 && m_selectedLevel < getLevelCount(m_selectedGroup))
			level = gameInfo->m_levelGroups[size_t(m_selectedGroup)]->m_levelInfos[size_t(m_selectedLevel)];
		if (!level || !level->m_guid.isValid() || level->m_guid.isNull())
		{
			log::error << L"LoadLevel failed; level " << m_selectedLevel << L" of group " << m_selectedGroup
				<< (level ? L" has no GUID" : L" is not in the game description") << Endl;
			return CrStopCommands;
		}
		// Made now but entered only by update() after the fade; until then m_nextState keeps it
		// alive.
		m_nextState = new LoadState(m_environment, m_gameEnvironment, new Parameters(), level->m_twoDmode, level->m_guid);
		if (m_moviePlayer)
			m_moviePlayer->gotoAndPlay(L"FadeOut");
		m_switchTime = info.getStateTime() + FadeOutTime;
		return CrEndUpdate;
	}
	else if (command == L"QuitGame")
	{
		// The run ends once the fade is over; what its end stores is held for it from now.
		if (m_environment)
			m_environment->announceEnd();
		if (m_moviePlayer)
			m_moviePlayer->gotoAndPlay(L"FadeOutEnd");
		m_switchTime = info.getStateTime() + FadeOutTime;
		// A null next state is what tells update() to exit the program when the time comes.
		m_nextState = nullptr;
		return CrEndUpdate;
	}
	return CrNext;
}

// The index must be 0 to 6 and is not checked here; command() passes only positions in
// MenuSoundCommands.
void FrontEndState::playMenuSound(int32_t index)
{
	resource::ResourceRef<sound::Sound>& sound = m_menuSounds[index];
	if (m_musicPlayer && sound.validate())
		m_musicPlayer->playMenuSound(sound.get());
}

// Weight 1 leads to the begin tune and 0 to the menu tune. SetMenuTune with "0.5" therefore fades
// towards 0 over a time of 0.5, starting from the present crossfade. Text that cannot be parsed
// counts as 0.
void FrontEndState::setTune(float weight, const std::wstring& fadeTime)
{
	if (!m_musicPlayer)
		return;
	// A time the movie did not give as a finite number switches at once.
	float time = parseString<float>(fadeTime, 0.0f);
	if (!std::isfinite(time))
		time = 0.0f;

	// Works on a copy, which has to be set again to take effect.
	Fade crossfade = m_musicPlayer->getCrossfade();
	crossfade.fadeTo(time, weight);
	m_musicPlayer->setCrossfade(crossfade);
}

// -1 marks a group that cannot be used, whereas 0 is an existing group without levels.
int32_t FrontEndState::getLevelCount(int32_t group) const
{
	const GameInfo* gameInfo = m_gameEnvironment ? m_gameEnvironment->getStaticGameInfo()->getGameInfo() : nullptr;
	if (!gameInfo || group < 0 || group >= int32_t(gameInfo->m_levelGroups.size()) || !gameInfo->m_levelGroups[size_t(group)])
		return -1;
	return int32_t(gameInfo->m_levelGroups[size_t(group)]->m_levelInfos.size());
}

// Posts only changes, not keys being held. Two actions of one line pressed in the same step give
// one key down. Down is tested before up, so a press and release within one step reach the movie
// in that order. The result tells whether anything was posted.
bool FrontEndState::feedMenuKeys(flash::FlashMoviePlayer* moviePlayer, const InputState* inputState)
{
	if (!moviePlayer || !inputState)
		return false;
	bool posted = false;
	for (const MenuKeyLine& line : MenuKeyLines)
	{
		if (inputState->isPressed(line.actions[0]) || inputState->isPressed(line.actions[1]))
		{
			moviePlayer->postKeyDown(line.keyCode);
			posted = true;
		}
		if (inputState->isReleased(line.actions[0]) || inputState->isReleased(line.actions[1]))
		{
			moviePlayer->postKeyUp(line.keyCode);
			posted = true;
		}
	}
	return posted;
}

// The view used when the scene has no usable "Camera" entity: a fixed placement with a slow sway.
// The three angles swing by at most 0.1, 0.15 and 0.075 radians at different rates, so the motion
// does not visibly repeat soon; the first takes about 209 time units for a full swing (2 pi /
// 0.03). At time 0 all three are 0 and only the fixed placement remains.
Matrix44 FrontEndState::defaultView(float time)
{
	const float a = 0.1f * std::sin(0.03f * time);
	const float b = 0.15f * std::sin(0.05f * time);
	const float c = 0.075f * std::sin(0.017f * time);
	const Matrix44 translation(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 3.0f, 0.0f, 4.25f, 1.0f);
	// The factors cannot be reordered: a and b act on one side of the translation and c on the
	// other, so moving one would change the path of the view.
	return rotationX(a) * rotationY(b) * rotationY(3.1415927f) * translation * rotationY(-0.5f) * rotationZ(c);
}

int32_t FrontEndState::build(uint32_t frame, const palisar::IUpdateInfo& info)
{
	if (m_movieRenderer && m_moviePlayer)
	{
		// The renderer is prepared for this frame before the player draws through it.
		m_movieRenderer->build(int32_t(frame), true);
		m_moviePlayer->renderFrame();
	}
	if (!m_worldRenderer || !m_scene)
		return BrOk;

	// Uses the state time rather than m_sceneTime, so the sway keeps its pace while the scene runs
	// at FastSpeed.
	Matrix44 view = defaultView(info.getStateTime());
	Ref<world::IEntityManager> entityManager = m_scene->getEntityManager();
	Ref<world::NullEntity> camera =
		entityManager ? checkedCast<world::NullEntity>(entityManager->getEntity(world::NullEntity::getClassTypeInfo(), L"Camera").ptr()) : nullptr;
	Transform cameraTransform;
	// The entity gives the camera's place in the world; the view matrix is the inverse of that.
	if (camera && camera->getTransform(cameraTransform))
		view = cameraTransform.toMatrix44().inverse();

	m_worldRenderView.setTimes(info.getStateTime(), info.getFrameDeltaTime(), info.getInterval());
	m_worldRenderView.setView(view);
	m_worldRenderer->build(m_worldRenderView, m_scene->getRootEntity(), int32_t(frame));
	return BrOk;
}

bool FrontEndState::render(uint32_t frame, const palisar::IUpdateInfo& info)
{
	render::IRenderView* renderView = getRenderView(m_environment);
	if (!renderView)
		return true;
	renderWorldFrame(renderView, m_worldRenderer, m_worldRenderView, m_postProcess, m_postProcessTargets, nullptr, int32_t(frame),
		info.getFrameDeltaTime());
	// Drawn after the world so that the fades cover it.
	if (m_movieRenderer && m_moviePlayer)
		m_movieRenderer->render(renderView, int32_t(frame));
	return true;
}

// Returns true for other actions too, which are left without effect.
bool FrontEndState::take(const palisar::IAction* action)
{
	if (checkedCast<const palisar::ReconfiguredAction>(action))
	{
		// Everything is made anew with the new settings; the music goes on. The intro is not
		// played again: its gate would take the first key pressed after the options were applied.
		const float sceneTime = m_sceneTime;
		const float sceneSpeed = m_sceneSpeed;
		leave();
		enter();
		// Put back after enter(), which has just reset both.
		m_sceneTime = sceneTime;
		m_sceneSpeed = sceneSpeed;
	}
	else if (checkedCast<const palisar::FullScreenAction>(action))
	{
		render::IRenderView* renderView = getRenderView(m_environment);
		palisar::IRenderServer* renderServer = m_environment ? m_environment->getRenderServer() : nullptr;
		if (m_worldRenderer && renderView && renderServer)
		{
			// A full-screen switch changes only the size and aspect ratio, so the world renderer
			// is kept and just its view is made again.
			world::WorldViewPerspective perspective;
			perspective.width = renderView->getWidth();
			perspective.height = renderView->getHeight();
			perspective.aspect = renderServer->getAspectRatio();
			perspective.fov = FieldOfView;
			m_worldRenderer->createRenderView(perspective, m_worldRenderView);
		}
	}
	return true;
}

}
