/*
 * Runs one level from entry to exit: the world, the player, the camera, the head-up movie and the
 * sounds. enter builds these in an order where later parts use earlier ones, and leave takes them
 * down. In between, update reads input, takes the running or the paused steps by the update
 * control's pause flag, then handles level end, sound and the movie. Menus are movie frames: the
 * game jumps to a label, and the movie answers with text commands. The parameters and the
 * context's pending timed event carry state between these steps; build and render draw.
 */
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include <cmath>
#include "Flash/Acc/AccDisplayRenderer.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Framework/IEnvironment.h"
#include "Framework/IInputServer.h"
#include "Framework/IRenderServer.h"
#include "Framework/IResourceServer.h"
#include "Framework/IWorldServer.h"
#include "Framework/State/ActivationAction.h"
#include "Framework/State/FullScreenAction.h"
#include "Framework/State/IStateManager.h"
#include "Framework/State/IUpdateControl.h"
#include "Framework/State/IUpdateInfo.h"
#include "Input/Rumble/RumbleEffectPlayer.h"
#include "Online/ISession.h"
#include "Resource/IResourceManager.h"
#include "Render/IRenderView.h"
#include "Render/RenderTargetSet.h"
#include "Scene/ISceneController.h"
#include "Scene/Scene.h"
#include "Sound/SoundChannel.h"
#include "Sound/SurroundEnvironment.h"
#include "Framework/IAudioServer.h"
#include "Script/ScriptStopScope.h"
#include "Shared/Sound/SoundGroup.h"
#include "Shared/Camera/PlayerCamera.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/LevelCompletion.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/LevelInfo.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/Effect/PostProcessEffect.h"
#include "Shared/Entity/EntityRenderer.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/Entity/TrailEntityRenderer.h"
#include "Shared/Entity/TransientEntityRenderer.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Input/InputState.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Movie/MenuMovieClasses.h"
#include "Shared/Music/MusicPlayer.h"
#include "Shared/Parameters.h"
#include "Shared/Player/MoveController.h"
#include "Shared/Player/MovementState.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/State/WorldFrame.h"
#include "Shared/State/FrontEndState.h"
#include "Shared/State/GameState.h"
#include "Shared/State/LoadState.h"
#include "Shared/State/PlayerStep.h"
#include "Shared/State/TheEndState.h"
#include "Shared/State/UnloadState.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/IEntityManager.h"
#include "World/Entity/NullEntity.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessParams.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderSettings.h"
#include "World/WorldRenderer.h"
#include "World/WorldViewOrtho.h"
#include "World/WorldViewPerspective.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.GameState", GameState, palisar::IState)

const Guid GameState::HudMovieGuid(L"{CD9F84BB-2499-FF4B-A899-D2823C77B498}");

namespace
{

// Seconds below which a delay counts as no pending event. Comparing against a small bound instead
// of zero keeps a rounding remainder from holding the countdown open.
const float MinimumDelay = 0.000001f;

// Actions of the input state.
const int32_t ActionCamera = 0;
const int32_t ActionPause = 1;
const int32_t ActionBack = 2;
const int32_t ActionConfirm = 13;
// Ends the level preview, as confirm, pause and back do.
const int32_t ActionSkip = 14;
// The actions from here on come in opposite pairs that are read as values, not as presses; the
// steps below join each pair into one signed speed.
const int32_t ActionCameraDown = 22;
const int32_t ActionCameraUp = 23;
const int32_t ActionZoomIn = 24;
const int32_t ActionZoomOut = 25;
const int32_t ActionTurnLeft = 26;
const int32_t ActionTurnRight = 27;
const int32_t ActionTurnUp = 28;
const int32_t ActionTurnDown = 29;

// The menu sounds in the order they are bound; the commands play them by these indices.
enum MenuSound
{
	MsEnter,
	MsBack,
	MsSelect,
	MsConfirm,
	MsChange,
	MsTest,
	MsFailLocked,
	MsCameraOff,
	MsCameraOn,
	// Not a sound: it sizes the table and ends the loop in enter. A new sound goes before it and
	// at the same position in that table.
	MsCount
};

const struct
{
	const wchar_t* command;
	MenuSound sound;
}
// Each entry names its sound, so the order here is free. command compares the whole text, case
// included, and looks here before it tries the other commands.
MenuSoundCommands[] = {
	{ L"PlayMenuSoundEnter", MsEnter },
	{ L"PlayMenuSoundCameraOn", MsCameraOn },
	{ L"PlayMenuSoundCameraOff", MsCameraOff },
	{ L"PlayMenuSoundChange", MsChange },
	{ L"PlayMenuSoundConfirm", MsConfirm },
	{ L"PlayMenuSoundTest", MsTest },
	{ L"PlayMenuSoundFailLocked", MsFailLocked },
	{ L"PlayMenuSoundBack", MsBack },
	{ L"PlayMenuSoundSelect", MsSelect }
};

}

// Stores its arguments; the work that can fail waits for enter. The scene is taken over with its
// lifetime, since leave destroys it. The script stops are kept to be handed on when the same level
// is loaded again.
GameState::GameState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment, Parameters* parameters, scene::Scene* scene,
	const Guid& levelGuid, bool orthographic, MusicPlayer* musicPlayer, script::ScriptStopScope* scriptStops)
:	m_environment(environment)
,	m_gameEnvironment(gameEnvironment)
,	m_parameters(parameters)
,	m_musicPlayer(musicPlayer)
,	m_scriptStops(scriptStops)
,	m_scene(scene)
,	m_levelGuid(levelGuid)
,	m_orthographic(orthographic)
{
}

GameState::~GameState() = default;

// The order of the steps matters: the view size comes before the post-process chain and the movie,
// the movie and the context before the movie classes, and the level's init before the camera is
// used. A missing server or resource mostly costs the part that needs it, and the level goes on
// without it.
void GameState::enter()
{
	palisar::IResourceServer* resourceServer = m_environment->getResourceServer();
	resource::IResourceManager* resourceManager = resourceServer ? resourceServer->getResourceManager() : nullptr;
	// A failed bind is logged and the level still starts. createMovie then finds no movie and
	// makes no player, which is why the uses of m_moviePlayer below test it first.
	if (!resourceManager || !resourceManager->bind(m_hudMovie = HudMovieGuid) || !m_hudMovie.validate())
		log::error << L"Unable to bind Flash movie" << Endl;

	const GameInfo* gameInfo = m_gameEnvironment->getStaticGameInfo()->getGameInfo();
	if (gameInfo)
	{
		// Must follow the order of MenuSound, because the index here becomes the index that
		// command plays by.
		const resource::ResourceRef<sound::Sound>* sounds[MsCount] = { &gameInfo->m_menuSoundEnter, &gameInfo->m_menuSoundBack,
			&gameInfo->m_menuSoundSelect, &gameInfo->m_menuSoundConfirm, &gameInfo->m_menuSoundChange, &gameInfo->m_menuSoundTest,
			&gameInfo->m_menuSoundFailLocked, &gameInfo->m_menuSoundCameraOff, &gameInfo->m_menuSoundCameraOn };
		for (size_t i = 0; i < MsCount; ++i)
		{
			m_menuSounds[i] = *sounds[i];
			if (resourceManager)
				resourceManager->bind(m_menuSounds[i]);
		}
	}

	palisar::IRenderServer* renderServer = m_environment->getRenderServer();
	if (render::IRenderView* renderView = renderServer ? renderServer->getRenderView() : nullptr)
	{
		// Without a render view both sizes keep the values they had.
		m_viewWidth = renderView->getWidth();
		m_viewHeight = renderView->getHeight();
	}

	createWorldRenderer();
	if (m_orthographic)
	{
		// A fixed picture of 320 by 200 whatever the window's size. 7.0 / 320 and 4.375 / 200 are
		// both 0.021875 world units, so a pixel is square; build relies on this when it snaps both
		// axes by one step.
		m_viewWidth = 320;
		m_viewHeight = 200;
		if (m_worldRenderer)
		{
			world::WorldViewOrtho ortho;
			ortho.width = 7.0f;
			ortho.height = 4.375f;
			m_worldRenderer->createRenderView(ortho, m_worldRenderView);
		}
	}
	else
		createPerspectiveView(m_viewWidth, m_viewHeight);

	// Without a chain, or when it cannot be made, the world is drawn straight into the view.
	render::IRenderSystem* renderSystem = renderServer ? renderServer->getRenderSystem() : nullptr;
	Ref<world::PostProcessSettings> postProcessSettings = m_scene ? m_scene->getPostProcessSettings() : nullptr;
	// The chain needs a source target to draw the world into, so the two exist together or not at
	// all. A chain that was created but gets no target is destroyed; one whose create failed is
	// merely dropped.
	if (postProcessSettings && renderSystem && m_worldRenderer)
	{
		m_postProcess = new world::PostProcess();
		if (m_postProcess->create(postProcessSettings, resourceManager, renderSystem, uint32_t(m_viewWidth), uint32_t(m_viewHeight)))
		{
			// Sixteen-bit float channels when the chain asks for high range, eight-bit channels
			// otherwise.
			m_postProcessTargets = renderServer->createOffscreenTarget(
				m_postProcess->getRequireHighRange() ? render::TfR16G16B16A16F : render::TfR8G8B8A8, false);
			if (!m_postProcessTargets)
				destroyAndRelease(m_postProcess);
		}
		else
			m_postProcess = nullptr;
	}
	if (m_postProcess)
		m_postProcessEffect = new PostProcessEffect();

	m_inputState = new InputState();

	// Reads the view size set above, which for an orthographic level is the fixed one.
	createMovie();

	createGameContext();

	// The movie's first frame sets up its menus: it runs before the level's init events, which may
	// spend the frame's script time, after which it would run nothing.
	if (m_moviePlayer)
	{
		// Needs both the player and the game context, so it cannot move into createMovie, which
		// runs before the context exists.
		const MenuMovieClasses classes = registerMenuMovieClasses(m_moviePlayer, m_environment, m_gameEnvironment, m_gameContext);
		m_movieGame = classes.game;
		m_movieLevelStats = classes.levelStats;
		m_moviePlayer->progressFrame(0.05f);
	}

	initLevel();

	// The movie's listeners are in place now: its first drawn frame shows this level's counts.
	if (m_moviePlayer)
		notifyScoreUpdate();

	// The level preview runs at the scene's "Camera" under its controller.
	LevelEntity* levelEntity = m_gameContext->getLevelEntity();
	PlayerCamera* playerCamera = m_gameContext->getPlayerCamera();
	Ref<world::IEntityManager> entityManager = m_scene ? m_scene->getEntityManager() : nullptr;
	// The preview needs all of these: a level that asks for it, a camera, an entity named "Camera"
	// to look from and a controller on the scene. If one is missing the level starts directly at
	// the ball.
	if (levelEntity && levelEntity->getLevelPreviewActive() && playerCamera && entityManager &&
		entityManager->getEntity(world::NullEntity::getClassTypeInfo(), L"Camera") && m_scene->getController())
	{
		// Once the camera reports Fixed or BlendToFixed, update pauses the game, and pausedSteps
		// runs the preview on its own clock, which starts at zero here.
		playerCamera->enterFixed();
		m_previewTime = 0.0f;
		playMovie(L"LevelPreview");
	}

	// The start is a timed event that runningSteps counts down; until it fires the scene moves but
	// entities and player do not step. Without game info the delay is zero.
	m_gameContext->freeze(gameInfo ? gameInfo->m_gameStartDelay : 0.0f, L"StartGame");
	if (PlayerEntity* player = m_gameContext->getPlayer())
		player->setSpawnEffectEnabled(true);

	m_parameters->set(L"SCORE_SHOW", 0);
	m_parameters->set(L"REMOVE_GUI", 0);
	m_parameters->set(L"SCORE_DIRTY", 1);
	// movieStep counts this down and then gives the player control.
	m_inputEnableDelay = 0.5f;
}

// Leaves m_worldRenderer unset when a server or the scene's render settings are missing. The view
// setup and build test for that, so the level can run without a drawn world.
void GameState::createWorldRenderer()
{
	palisar::IWorldServer* worldServer = m_environment->getWorldServer();
	palisar::IRenderServer* renderServer = m_environment->getRenderServer();
	Ref<world::WorldRenderSettings> settings = m_scene ? m_scene->getWorldRenderSettings() : nullptr;
	if (!worldServer || !renderServer || !settings)
		return;
	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	renderers->add(new EntityRenderer());
	renderers->add(new TransientEntityRenderer());
	renderers->add(new TrailEntityRenderer(renderServer->getRenderSystem()));
	m_worldRenderer = worldServer->createWorldRenderer(settings, renderers);
}

// Called on entry and again after a change to or from full screen, so it takes the size as
// arguments and can be repeated. Does nothing without a world renderer.
void GameState::createPerspectiveView(int32_t width, int32_t height)
{
	palisar::IRenderServer* renderServer = m_environment->getRenderServer();
	if (!m_worldRenderer || !renderServer)
		return;
	world::WorldViewPerspective perspective;
	perspective.width = width;
	perspective.height = height;
	perspective.aspect = renderServer->getAspectRatio();
	// 80 degrees in radians: 80 * 0.0174533 = 1.39626.
	perspective.fov = 1.3962635f;
	m_worldRenderer->createRenderView(perspective, m_worldRenderView);
}

// Sets up the movie in two independent halves, the renderer and the player, each of which may end
// up null.
void GameState::createMovie()
{
	palisar::IRenderServer* renderServer = m_environment->getRenderServer();
	palisar::IWorldServer* worldServer = m_environment->getWorldServer();
	palisar::IResourceServer* resourceServer = m_environment->getResourceServer();
	render::IRenderSystem* renderSystem = renderServer ? renderServer->getRenderSystem() : nullptr;
	if (renderSystem && worldServer && resourceServer)
	{
		// Drawn over the world: the background stays.
		m_movieRenderer = new flash::AccDisplayRenderer();
		if (!m_movieRenderer->create(resourceServer->getResourceManager(), renderSystem, float(m_viewWidth), float(m_viewHeight),
			uint32_t(worldServer->getFrameCount()), false))
		{
			log::error << L"Unable to create Flash display renderer" << Endl;
			destroyAndRelease(m_movieRenderer);
		}
	}
	if (!m_hudMovie.get())
		return;
	// The player is made even when the renderer above failed. The movie then still runs and sends
	// its commands, while build and render skip drawing it.
	m_moviePlayer = new flash::FlashMoviePlayer(m_movieRenderer);
	if (!m_moviePlayer->create(m_hudMovie.get()))
	{
		log::error << L"Unable to create Flash movie player" << Endl;
		m_moviePlayer = nullptr;
	}
}

// Gathers what the context needs from the scene, creates the player, and writes the level's place
// in the game description to the parameters. It must run before initLevel, which hands the context
// to the entities.
void GameState::createGameContext()
{
	Ref<world::GroupEntity> rootGroup = m_scene ? checkedCast<world::GroupEntity>(m_scene->getRootEntity()) : nullptr;
	Ref<LevelEntity> levelEntity;
	if (rootGroup)
	{
		for (world::Entity* child : rootGroup->getEntities())
		{
			// The first level entity directly below the root wins; deeper groups are not searched.
			// If none matches, the last cast leaves this null, so later code has to test
			// getLevelEntity.
			if ((levelEntity = checkedCast<LevelEntity>(child)) != nullptr)
				break;
		}
	}
	Ref<world::IEntityManager> entityManager = m_scene ? m_scene->getEntityManager() : nullptr;
	RefArray<world::LayerEntity> layers;
	if (entityManager)
	{
		RefArray<world::Entity> found;
		entityManager->getEntitiesOf(world::LayerEntity::getClassTypeInfo(), found);
		for (world::Entity* entity : found)
			layers.push_back(checkedCast<world::LayerEntity>(entity));
	}

	m_gameContext = new GameContext(m_environment, m_gameEnvironment, m_parameters, entityManager, rootGroup, levelEntity, m_levelGuid, layers);
	m_gameContext->createPlayer();

	m_parameters->set(L"FINISHED", 0);
	int32_t group = 0;
	int32_t level = 0;
	// A level that is not in the game description leaves CURRENT_LEVEL and CURRENT_GROUP as the
	// parameters came in.
	if (m_gameEnvironment->getStaticGameInfo()->findLevel(m_levelGuid, group, level))
	{
		m_parameters->set(L"CURRENT_LEVEL", level);
		m_parameters->set(L"CURRENT_GROUP", group);
	}
}

// The level's own init event comes first, then those of the entities, and the camera last.
void GameState::initLevel()
{
	// The init events share the frame's script time with the rest of the state change (Application):
	// one that finds it spent is refused and not made again, and its entity goes on as one whose
	// eventInit failed, so that entering a level takes one frame's script time at most.
	if (LevelEntity* levelEntity = m_gameContext->getLevelEntity())
		levelEntity->fireInitEvent(m_gameContext);
	RefArray<GameEntity> entities;
	m_gameContext->getGameEntities(entities);
	for (GameEntity* entity : entities)
		entity->eventInit(m_gameContext);

	// The flowers counted themselves in at init; the run itself starts with none taken.
	m_parameters->set(L"MAXSTARS", m_parameters->get(L"STARS"));
	// Has to follow the copy to MAXSTARS. If 12 flowers counted themselves in, MAXSTARS becomes 12
	// and STARS goes back to 0; the other way round both would be 0.
	m_parameters->set(L"STARS", 0);

	createPlayerCamera();
}

// Makes no camera when there is no player or the player has no controller; build then yields, and
// the steps that need a camera skip their work.
void GameState::createPlayerCamera()
{
	Transform playerTransform;
	if (!getPlayerTransform(playerTransform))
		return;
	// Stands in for missing game info, so that the camera gets the values a default GameInfo
	// carries.
	const GameInfo defaults;
	const GameInfo* gameInfo = m_gameEnvironment->getStaticGameInfo()->getGameInfo();
	if (!gameInfo)
		gameInfo = &defaults;
	// Pi / 180. The tilts are stored in degrees and the camera takes radians: a tilt of 30 becomes
	// about 0.5236.
	const float degrees = 0.017453292f;
	float distance = gameInfo->m_playerCameraDistance3D;
	// Lock mode 2 takes the 2D distance, 1 the 2.5D distance, and any other value the 3D distance.
	// update uses the same two modes to switch off the free camera.
	if (m_gameContext->getCameraLockMode() == 2)
		distance = gameInfo->m_playerCameraDistance2D;
	else if (m_gameContext->getCameraLockMode() == 1)
		distance = gameInfo->m_playerCameraDistance2_5D;
	Ref<PlayerCamera> playerCamera = new PlayerCamera(playerTransform, gameInfo->m_playerCameraViewTilt * degrees,
		gameInfo->m_playerCameraPositionTilt * degrees, distance, gameInfo->m_playerCameraSpringTension);
	m_gameContext->setPlayerCamera(playerCamera);
	if (const LevelEntity* levelEntity = m_gameContext->getLevelEntity())
	{
		const Aabb bounds = levelEntity->getBoundingBox();
		playerCamera->setBounds(bounds.mn, bounds.mx);
	}
}

// Takes position and heading from the movement state of the player's controller. On false the
// output is left untouched, so callers use it only after a true result.
bool GameState::getPlayerTransform(Transform& outTransform) const
{
	const PlayerEntity* player = m_gameContext ? m_gameContext->getPlayer() : nullptr;
	const MoveController* controller = player ? player->getController() : nullptr;
	if (!controller)
		return false;
	const MovementState& movementState = controller->getMovementState();
	outTransform = Transform(movementState.m_position, movementState.m_heading);
	return true;
}

// Undoes enter. After this the context and the environment are null: build, render and take test
// for that, but update and the pending-event getters do not, so they belong between enter and
// leave.
void GameState::leave()
{
	// As the init events: within the frame's script time, and a refused one is not made again.
	if (m_gameContext)
	{
		// The entities hear of the end first, while the scene, the movie and the context they may
		// reach are still there.
		RefArray<GameEntity> entities;
		m_gameContext->getGameEntities(entities);
		for (GameEntity* entity : entities)
		{
			if (entity)
				entity->eventDestroy(m_gameContext);
		}
	}

	palisar::IInputServer* inputServer = m_environment ? m_environment->getInputServer() : nullptr;
	// A rumble effect started in the level would otherwise run on after it.
	if (input::RumbleEffectPlayer* rumblePlayer = inputServer ? inputServer->getRumbleEffectPlayer() : nullptr)
		rumblePlayer->stopAll();

	destroyAndRelease(m_scene);
	// The objects registered with the movie are let go before the player that runs it, and the
	// player before the renderer it was constructed with.
	m_movieGame = nullptr;
	m_movieLevelStats = nullptr;
	destroyAndRelease(m_moviePlayer);
	destroyAndRelease(m_movieRenderer);
	destroyAndRelease(m_postProcess);
	destroyAndRelease(m_worldRenderer);
	destroyAndRelease(m_postProcessTargets);
	destroyAndRelease(m_gameContext);
	// The render thread is done with the frame by now (the framework's render lock), so the blur can go.
	m_postProcessEffect = nullptr;
	// A next level's load state holds the player on; otherwise its end stops the level's sounds.
	m_musicPlayer = nullptr;
	m_environment = nullptr;
	m_gameEnvironment = nullptr;
	m_inputState = nullptr;
}

// Reads through the context, so it needs enter to have run and leave not yet.
const std::wstring& GameState::getPendingEvent() const
{
	return m_gameContext->getPendingEventName();
}

float GameState::getPendingDelay() const
{
	return m_gameContext->getPendingEventDelay();
}

// One step of the level. Input comes first, so that the paused or running steps see this update's
// keys; the movie comes after them, so a menu opened by these steps is already showing when its
// frame advances. The result is the state's wish to go on or to exit.
int32_t GameState::update(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const palisar::IUpdateInfo& info)
{
	PlayerCamera* playerCamera = m_gameContext->getPlayerCamera();
	// The level preview plays while the game is paused. Testing this on each update, and not once
	// in enter, keeps the pause on for as long as the camera is in either fixed state.
	if (!control.getPause() && playerCamera &&
		(playerCamera->getState() == PlayerCamera::Fixed || playerCamera->getState() == PlayerCamera::BlendToFixed))
		control.setPause(true);

	const SaveGameData* saveGame = m_gameEnvironment->getGameData()->getSaveGameData();
	if (m_musicPlayer && saveGame)
	{
		// Volumes are read from the save game on each update, so a change made in a menu is heard
		// without further notice. The ambient volume is also scaled by the level's theme: 0.8
		// saved and 0.5 for the theme give 0.4.
		m_musicPlayer->setAmbientVolume(saveGame->m_ambientVolume * m_gameEnvironment->getThemeAmbientVolume(m_levelGuid));
		m_musicPlayer->setMusicVolume(saveGame->m_musicVolume);
		m_musicPlayer->setSoundFxVolume(saveGame->m_soundFxVolume);
	}

	// Keys wait in the input devices while the head-up movie has not answered the ones before (keys
	// given to it wait for its next frame, its commands run one an update): a key pressed after the
	// one that leaves the level then reaches the next screen, not this one's last menu. A command that
	// cannot run now (one sent after the command that resumed the level) holds no key back; it waits
	// until commands run again.
	palisar::IInputServer* inputServer = m_environment->getInputServer();
	const bool movieBusy = m_moviePlayer && (m_moviePlayer->hasWaitingEvents() || (m_movieCommand && movieCommandsRun(control)));
	if (!movieBusy && inputServer && inputServer->getInputSystem())
		m_inputState->update(inputServer->getInputSystem());
	else
		m_inputState->idle();

	// In the two locked modes the camera keys are dropped before the steps see them, which keeps
	// the player from tilting the view or entering the orbit.
	if (m_gameContext->getCameraLockMode() == 1 || m_gameContext->getCameraLockMode() == 2)
	{
		m_inputState->clear(ActionCameraDown);
		m_inputState->clear(ActionCameraUp);
		m_inputState->clear(ActionCamera);
	}

	// Whole milliseconds, cut off and not rounded: 1.2345 s is stored as 1234.
	m_parameters->set(L"TIME", int32_t(info.getStateTime() * 1000.0f));

	if (control.getPause())
		pausedSteps(control, info);
	else
		runningSteps(control, info);

	// Once per step, paused or not, so that the camera's blends run behind the menus too.
	Transform playerTransform;
	if (playerCamera && getPlayerTransform(playerTransform))
		playerCamera->update(m_environment, info.getSimulationDeltaTime(), playerTransform);

	// Level end: only once no timed event is pending.
	const int32_t finished = m_parameters->get(L"FINISHED");
	if (finished != 0 && m_gameContext->getPendingEventDelay() < MinimumDelay)
	{
		// FINISHED is not reset here. The countdown, while it runs, and the pause set when the
		// event fires keep it from being armed again. With steps of 1/60 s the event comes after
		// about 120 of them.
		if (finished == 1 && !control.getPause())
			m_gameContext->freeze(2.0f, L"LevelComplete");
		else if (finished == 2)
			stateManager->enter(new UnloadState(m_environment, m_gameEnvironment));
	}

	const float deltaTime = info.getSimulationDeltaTime();
	if (m_musicPlayer)
	{
		// The music follows the level's pixelation.
		if (const LevelEntity* levelEntity = m_gameContext->getLevelEntity())
			m_musicPlayer->setCrossfadeWeight(levelEntity->getPixelFxValue(), 0.0f);
		// An open menu muffles the music unless the movie has sent "UnmuffleSound"; "MuffleSound"
		// or resuming the game takes that exception back.
		m_musicPlayer->setMuffle(m_menuShown && !m_unmuffled);
		m_musicPlayer->update(deltaTime);
	}

	// The level's sound groups and the ball's rolling sound, silent while paused.
	PlayerEntity* player = m_gameContext->getPlayer();
	for (SoundGroup* soundGroup : m_gameContext->getSoundGroups())
		soundGroup->update(deltaTime, m_gameContext, player, control.getPause());
	if (player)
		player->updateRollSound(deltaTime, m_gameContext, control.getPause());

	// The blur's fade runs here with the game's time; the render thread only reads its value.
	if (m_postProcessEffect)
	{
		// The blur is tied to the menu flag, which the pause menu sets and the failure and win
		// menus do not.
		m_postProcessEffect->setEnabled(m_menuShown);
		m_postProcessEffect->update(deltaTime);
	}

	// Surround sound hears from the ball.
	palisar::IAudioServer* audioServer = m_environment->getAudioServer();
	sound::SurroundEnvironment* surround = audioServer ? audioServer->getSurroundEnvironment() : nullptr;
	if (surround && getPlayerTransform(playerTransform))
		surround->setListenerTransform(playerTransform);

	movieStep(stateManager, control, info);

	// A first completion of the game plays the end sequence.
	if (m_theEndPending)
	{
		// Cleared before the change of state so that the end sequence is entered once.
		m_theEndPending = false;
		stateManager->enter(new TheEndState(m_environment, m_gameEnvironment));
	}

	// The quit flag may have been raised by the movie step just above, in which case this same
	// update already asks for the exit.
	return m_quitRequested ? UrExit : UrOk;
}

// The unpaused step. It has three outcomes: the pause menu opens and nothing moves, a timed event
// counts down while the scene alone moves, or the whole level steps.
void GameState::runningSteps(palisar::IUpdateControl& control, const palisar::IUpdateInfo& info)
{
	const float deltaTime = info.getSimulationDeltaTime();

	// A script's temporary volume holds while its time runs, then the music fades back.
	const float volumeTime = m_gameContext->getTemporaryVolumeTime();
	const float volumeFadeTime = m_gameContext->getTemporaryVolumeFadeTime();
	if (volumeTime > 0.0f)
	{
		// Writes the remaining time back with the factor and the fade unchanged: a volume set for
		// 3 s runs down by one step each time, and the branch below takes over when it reaches
		// zero.
		m_gameContext->setGlobalTempVolume(m_gameContext->getTemporaryVolumeFactor(), volumeTime - deltaTime, volumeFadeTime);
		if (m_musicPlayer)
			m_musicPlayer->fadeMasterVolume(m_gameContext->getTemporaryVolumeFactor(), volumeFadeTime);
	}
	else if (m_musicPlayer)
		m_musicPlayer->fadeMasterVolume(1.0f, volumeFadeTime);

	// Losing the window's focus opens the menu just as a key does. Because this returns before the
	// countdown below, a pending event keeps its remaining time through the pause.
	if (m_inputState->isPressed(ActionPause) || m_inputState->isPressed(ActionBack) || !m_active)
	{
		m_menuShown = true;
		control.setPause(true);
		// The first group leaves SCORE_SHOW as it is.
		if (m_parameters->get(L"CURRENT_GROUP") != 0)
			m_parameters->set(L"SCORE_SHOW", 2);
		m_parameters->set(L"SCORE_DIRTY", 1);
		openMenu(L"PauseMenu");
		return;
	}

	const float pendingDelay = m_gameContext->getPendingEventDelay();
	if (pendingDelay >= MinimumDelay)
	{
		const float rest = pendingDelay - deltaTime;
		// With 0.02 s left and a step of 1/60 s about 0.0033 s remain, so the event waits; the
		// next step goes below zero and fires it.
		if (rest <= MinimumDelay)
		{
			// The cleared delay marks the event as spent, so it fires once. The name is not
			// cleared here and has a meaning only together with a delay.
			m_gameContext->setPendingEventDelay(0.0f);
			const std::wstring& event = m_gameContext->getPendingEventName();
			if (event == L"DeathRestart")
			{
				// Ends a script's temporary volume at once, with a fade time of zero, so that the
				// menu opens at full master volume.
				if (m_musicPlayer)
					m_musicPlayer->fadeMasterVolume(1.0f, 0.0f);
				control.setPause(true);
				m_parameters->set(L"SCORE_SHOW", 0);
				m_parameters->set(L"SCORE_DIRTY", 1);
				openMenu(L"FailureMenu");
			}
			else if (event == L"LevelComplete")
			{
				control.setPause(true);
				completeLevel();
			}
			else if (event == L"StartGame")
			{
				if (m_musicPlayer)
					m_musicPlayer->fadeMasterVolume(1.0f, 0.0f);
				if (PlayerEntity* player = m_gameContext->getPlayer())
					player->setSpawnEffectEnabled(false);
			}
		}
		else
			m_gameContext->setPendingEventDelay(rest);
		// While an event counts down only the scene moves.
		if (m_scene)
			m_scene->update(info.getSimulationTime(), deltaTime);
		return;
	}

	if (m_scene)
		m_scene->update(info.getSimulationTime(), deltaTime);
	// Fetched once after the scene has moved; both loops and stepPlayer work on this same list.
	// Waiting events go out for all entities before the first of them ticks, and the player steps
	// last, after the level's own tick.
	RefArray<GameEntity> entities;
	m_gameContext->getGameEntities(entities);
	// What frames without script time refused comes before this step's events.
	for (GameEntity* entity : entities)
	{
		if (entity)
			entity->deliverWaitingEvents(m_gameContext);
	}
	for (GameEntity* entity : entities)
	{
		if (entity)
			entity->eventTick(m_gameContext, deltaTime);
	}
	if (LevelEntity* levelEntity = m_gameContext->getLevelEntity())
		levelEntity->fireTickEvent(m_gameContext, deltaTime);
	if (PlayerEntity* player = m_gameContext->getPlayer())
		stepPlayer(m_gameContext, entities, m_parameters, player, deltaTime);

	PlayerCamera* playerCamera = m_gameContext->getPlayerCamera();
	// The camera keys act on a camera that follows the ball; while it blends from or to another
	// mode they are ignored.
	if (!playerCamera || playerCamera->getState() != PlayerCamera::Follow)
		return;
	Transform playerTransform;
	if (m_inputState->isHeld(ActionCamera) && getPlayerTransform(playerTransform))
	{
		playMovie(L"CameraMode");
		control.setPause(true);
		m_parameters->set(L"SCORE_SHOW", 2);
		m_parameters->set(L"SCORE_DIRTY", 1);
		playerCamera->enterOrbit(m_environment, playerTransform);
	}
	else
	{
		// Up and down share one signed speed, and up wins when both are given: up 0.5 gives 0.5,
		// while up 0 with down 0.3 gives -0.3.
		const float up = m_inputState->getValue(ActionCameraUp);
		playerCamera->setPitchSpeed(up != 0.0f ? up : -m_inputState->getValue(ActionCameraDown));
	}
}

// The step while the game is held, chosen by the camera's state: the free orbit view, the level
// preview, or the way back to the ball. With the camera at the ball and no movie screen to leave,
// nothing happens here and the menu waits for a movie command.
void GameState::pausedSteps(palisar::IUpdateControl& control, const palisar::IUpdateInfo& info)
{
	PlayerCamera* playerCamera = m_gameContext->getPlayerCamera();
	// Read once for the whole step. A camera that leaves its mode below is handled in its new mode
	// by the next update at the earliest.
	const int32_t mode = playerCamera ? int32_t(playerCamera->getState()) : int32_t(PlayerCamera::Follow);

	if (mode == PlayerCamera::Orbit)
	{
		// The pause menu opens on top of the existing pause. m_guiShown is not set on this path,
		// so the camera's return to the ball does not resume the game; the menu's command does.
		if (m_inputState->isPressed(ActionPause) || m_inputState->isPressed(ActionBack) || !m_active)
		{
			m_menuShown = true;
			playerCamera->leaveOrbit();
			openMenu(L"PauseMenu");
		}
		if (m_inputState->isHeld(ActionCamera))
		{
			playerCamera->leaveOrbit();
			// Asks for the game to go on as soon as the camera is back at the ball.
			m_guiShown = true;
			if (m_moviePlayer)
				m_moviePlayer->gotoAndStop(L"EmptyFrame");
		}
		// Opposite inputs cancel each other: right 1.0 with left 0.25 turns at 0.75. Zoom differs,
		// as zooming out wins over zooming in when both are held.
		playerCamera->setHeadSpeed(m_inputState->getValue(ActionTurnRight) - m_inputState->getValue(ActionTurnLeft));
		playerCamera->setPitchSpeed(m_inputState->getValue(ActionTurnDown) - m_inputState->getValue(ActionTurnUp));
		const float zoomOut = m_inputState->getValue(ActionZoomOut);
		playerCamera->setZoomSpeed(zoomOut > 0.0f ? zoomOut : -m_inputState->getValue(ActionZoomIn));
	}

	if (mode == PlayerCamera::Fixed || mode == PlayerCamera::BlendToFixed)
	{
		// The preview is given the fixed step of the simulation while the game is paused, for
		// example 1/60 s at a frequency of 60. A frequency of zero gives a step of zero, and the
		// preview stands still.
		const float deltaTime = info.getSimulationFrequency() > 0 ? 1.0f / float(info.getSimulationFrequency()) : 0.0f;
		if (m_scene)
			m_scene->update(m_previewTime, deltaTime);
		m_previewTime += deltaTime;
		Ref<world::IEntityManager> entityManager = m_scene ? m_scene->getEntityManager() : nullptr;
		Ref<world::NullEntity> camera = entityManager
			? checkedCast<world::NullEntity>(entityManager->getEntity(world::NullEntity::getClassTypeInfo(), L"Camera"))
			: nullptr;
		Transform cameraTransform;
		// The "Camera" entity steers the view in the Fixed state. During the blend towards it the
		// transform is left alone.
		if (camera && mode == PlayerCamera::Fixed && camera->getTransform(cameraTransform))
			playerCamera->setFixedTransform(cameraTransform);
		if (m_inputState->isHeld(ActionSkip) || m_inputState->isHeld(ActionConfirm) || m_inputState->isHeld(ActionPause) ||
			m_inputState->isHeld(ActionBack))
		{
			playerCamera->leaveOrbit();
			m_guiShown = true;
			// Lets the scene go on moving during the blend back to the ball. Leaving the orbit
			// does not set this, so there the scene stays still.
			m_guiSceneUpdate = true;
			if (m_moviePlayer)
			{
				// The movie advances on both sides of the jump, so the empty frame has had its
				// turn before the score update that follows.
				m_moviePlayer->progressFrame(0.05f);
				m_moviePlayer->gotoAndStop(L"EmptyFrame");
				m_moviePlayer->progressFrame(0.05f);
			}
			notifyScoreUpdate();
			if (PlayerEntity* player = m_gameContext->getPlayer())
				player->eventSpawn(m_gameContext);
		}
	}

	// Back at the ball after a movie screen.
	if (mode == PlayerCamera::Follow && m_guiShown)
	{
		// Both flags go back so that this resumes the game once for each movie screen.
		m_guiShown = false;
		m_guiSceneUpdate = false;
		control.setPause(false);
		setResumedScoreShow();
	}

	if (mode == PlayerCamera::BlendToFollow && m_guiSceneUpdate && m_scene)
		m_scene->update(info.getSimulationTime(), info.getSimulationDeltaTime());
}

// Chooses the score display for play: 3 in the first group and 1 elsewhere. The dirty mark makes
// movieStep pass the change to the movie, in the same update when called from the steps, and in
// the next when called from a command.
void GameState::setResumedScoreShow()
{
	m_parameters->set(L"SCORE_SHOW", m_parameters->get(L"CURRENT_GROUP") == 0 ? 3 : 1);
	m_parameters->set(L"SCORE_DIRTY", 1);
}

// The game has to be paused by the caller or already: movieStep gives keys to the movie only
// during a pause, so a menu opened without one could not be operated.
void GameState::openMenu(const wchar_t* label)
{
	playMovie(label);
	// A key pressed before the menu shows, as the one that opened it, is not a menu key: held keys
	// wait for their release.
	m_inputState->reset(true);
}

// True while the game is paused or a timed event counts down, and false in the orbit view although
// that is paused too. A refused command stays stored until this is true again.
bool GameState::movieCommandsRun(const palisar::IUpdateControl& control) const
{
	// The free camera view takes the keys for itself.
	const PlayerCamera* playerCamera = m_gameContext->getPlayerCamera();
	if (playerCamera && playerCamera->getState() == PlayerCamera::Orbit)
		return false;
	return control.getPause() || m_gameContext->getPendingEventDelay() >= MinimumDelay;
}

// Holds at most one command outside the player's queue. If one is already stored it is kept and
// nothing is fetched, so the order is preserved; the result tells whether one is stored now. The
// caller makes sure that the movie player exists.
bool GameState::takeMovieCommand()
{
	std::wstring command;
	std::wstring argument;
	if (!m_movieCommand && m_moviePlayer->getFsCommand(command, argument))
		m_movieCommand.emplace(std::move(command), std::move(argument));
	return m_movieCommand.has_value();
}

// Advances the movie, tells it about changed scores, then feeds it keys and runs at most one of
// its commands. Since the frame runs first, a key fed here is seen by the movie in a later update.
void GameState::movieStep(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const palisar::IUpdateInfo& info)
{
	if (!m_moviePlayer || !m_moviePlayer->getMovie())
		return;
	const float deltaTime = info.getSimulationDeltaTime();
	m_moviePlayer->progressFrame(deltaTime);

	const int32_t stars = m_parameters->get(L"STARS");
	// The star count is compared as well as the mark, so a flower taken during play reaches the
	// movie even if nothing set SCORE_DIRTY.
	if (m_parameters->get(L"SCORE_DIRTY") != 0 || stars != m_lastStars)
	{
		notifyScoreUpdate();
		m_parameters->set(L"SCORE_DIRTY", 0);
		m_lastStars = stars;
	}

	if (movieCommandsRun(control))
	{
		// Armed anew on each update spent in a menu or a countdown, so the player regains control
		// half a second after the last of them, about 30 steps at 1/60 s.
		m_inputEnableDelay = 0.5f;
		m_gameContext->setEnablePlayerInput(false);
		// Keys reach the movie only while it holds the game paused: a countdown to the failure or
		// win menu shows no menu yet, and a key pressed then is not that menu's.
		if (control.getPause())
			FrontEndState::feedMenuKeys(m_moviePlayer, m_inputState);
		// One command per update, the oldest first; the rest wait in the player, whose queue is
		// bounded, so a movie that sends more than that cannot grow this state.
		if (takeMovieCommand())
		{
			// The command is moved out and the slot emptied before it runs; otherwise the fetch
			// after it would find the slot taken and report the old command again.
			const std::wstring command = std::move(m_movieCommand->first);
			const std::wstring argument = std::move(m_movieCommand->second);
			m_movieCommand.reset();
			// Keys that led to this command must not count again for the screen or the game that
			// follows it.
			m_inputState->reset(true);
			if (PlayerEntity* player = m_gameContext->getPlayer())
			{
				if (InputState* playerInput = player->getController() ? player->getController()->getInputState() : nullptr)
				{
					playerInput->reset(false);
					playerInput->latchJump();
				}
			}
			// The local string hides the method of the same name, hence the explicit this.
			this->command(stateManager, control, command, argument);
			// The next is taken now, so that the next update knows it waits and leaves the keys for later.
			takeMovieCommand();
		}
	}

	if (m_inputEnableDelay > 0.0f)
	{
		m_inputEnableDelay -= deltaTime;
		if (m_inputEnableDelay <= 0.0f)
			m_gameContext->setEnablePlayerInput(true);
	}
}

// Runs one text command of the movie. Sound commands are looked up first and end here; a name that
// matches nothing has no effect.
void GameState::command(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const std::wstring& command, const std::wstring& argument)
{
	for (const auto& menuSound : MenuSoundCommands)
	{
		if (command == menuSound.command)
		{
			resource::ResourceRef<sound::Sound>& sound = m_menuSounds[menuSound.sound];
			// Stays silent when there is no music player or the sound is not bound.
			if (m_musicPlayer && sound.validate())
				m_musicPlayer->playMenuSound(sound.get());
			return;
		}
	}

	if (command == L"PauseActionContinue" || command == L"ToggleMuteMusic")
	{
		// Both commands close the menu and let the game go on, and both drop an earlier
		// "UnmuffleSound".
		m_menuShown = false;
		m_unmuffled = false;
		control.setPause(false);
		if (command == L"PauseActionContinue")
			setResumedScoreShow();
		if (command == L"ToggleMuteMusic" && m_musicPlayer)
			m_musicPlayer->setMusicMuted(!m_musicPlayer->getMusicMuted());
		if (m_moviePlayer)
			m_moviePlayer->gotoAndStop(L"EmptyFrame");
	}
	else if (command == L"SetGroup")
		m_selectedGroup = core::parseInteger<int32_t>(argument).value_or(0);
	else if (command == L"SetLevel")
		m_selectedLevel = core::parseInteger<int32_t>(argument).value_or(0);
	else if (command == L"LoadLevel")
	{
		const GameInfo* gameInfo = m_gameEnvironment->getStaticGameInfo()->getGameInfo();
		// The choice is checked here and not when it is set. SetGroup and SetLevel store whatever
		// number came, and text that is no number becomes 0, the first entry. A choice outside the
		// lists, or an empty entry, leaves the menu as it is.
		if (!gameInfo || m_selectedGroup < 0 || m_selectedGroup >= int32_t(gameInfo->m_levelGroups.size()))
			return;
		const LevelGroup* group = gameInfo->m_levelGroups[size_t(m_selectedGroup)];
		if (!group || m_selectedLevel < 0 || m_selectedLevel >= int32_t(group->m_levelInfos.size()) || !group->m_levelInfos[size_t(m_selectedLevel)])
			return;
		const LevelInfo* level = group->m_levelInfos[size_t(m_selectedLevel)];
		// Trying the level again goes on with its scripts' stop counts; another level starts its own.
		script::ScriptStopScope* scriptStops = level->m_guid == m_levelGuid ? m_scriptStops.ptr() : nullptr;
		// The next run gets fresh parameters, so no score or star count carries over, while the
		// music player is passed on to play through the loading.
		stateManager->enter(new LoadState(m_environment, m_gameEnvironment, new Parameters(), level->m_twoDmode, level->m_guid, m_musicPlayer, scriptStops));
		// The menu had paused the control, so the pause is lifted together with the change of
		// state.
		control.setPause(false);
	}
	else if (command == L"PauseActionMainMenu")
	{
		stateManager->enter(new UnloadState(m_environment, m_gameEnvironment));
		control.setPause(false);
	}
	else if (command == L"PauseActionQuitGame")
		m_quitRequested = true;
	else if (command == L"MuffleSound")
		m_unmuffled = false;
	else if (command == L"UnmuffleSound")
		m_unmuffled = true;
	else if (command == L"RewardAchievement")
	{
		m_gameContext->rewardAchievement(argument);
	}
}

// Records the result of the run and opens the win menu. The caller has already paused the game.
// The values the menu shows are written before it opens.
void GameState::completeLevel()
{
	// A script's temporary volume does not carry over into the win menu.
	if (m_musicPlayer)
		m_musicPlayer->fadeMasterVolume(1.0f, 0.0f);
	m_parameters->set(L"SCORE_SHOW", 0);
	m_parameters->set(L"SCORE_DIRTY", 1);
	// Reset first, then overwritten with the outcome below, so that an unlock from before cannot
	// be seen in between.
	m_parameters->set(L"UNLOCKED_WORLD", -1);
	m_parameters->set(L"UNLOCKED_THEME", -1);

	int32_t group = 0;
	int32_t level = 0;
	m_gameEnvironment->getStaticGameInfo()->findLevel(m_levelGuid, group, level);
	const int32_t number = m_gameEnvironment->getStaticGameInfo()->getLevelIndex(group, level);
	const LevelEntity* levelEntity = m_gameContext->getLevelEntity();
	// Pixelated blocks and pickups count together: 30 and 4 are reported as 34. Without a level
	// entity the count is 0.
	const int32_t pixels = levelEntity ? levelEntity->getPixelatedVoxaCount() + levelEntity->getPixelatedPickupCount() : 0;

	// Qualified because the method of the same name hides the free function.
	const LevelCompletion completion = game::completeLevel(m_gameEnvironment, m_levelGuid, m_parameters->get(L"SCORE"), pixels, m_gameContext);
	m_parameters->set(L"UNLOCKED_WORLD", completion.unlockedWorld);
	m_parameters->set(L"UNLOCKED_THEME", completion.unlockedTheme);
	// The first group keeps no results and shows no group completion.
	if (number >= 10)
		m_parameters->set(L"WIN_MENU_STATE", completion.groupCompleted ? 1 : 0);
	if (completion.gameCompleted)
		m_theEndPending = true;

	// When the game has just been completed the win menu is left out, as update enters the end
	// sequence in this same step.
	if (!m_theEndPending)
		openMenu(L"WinMenu");
}

// Does nothing until enter has registered the movie's classes or when there is no movie, so the
// steps can call it without a test.
void GameState::notifyScoreUpdate()
{
	if (m_movieGame && m_moviePlayer)
		m_movieGame->notifyScoreUpdate(m_moviePlayer->getContext());
}

void GameState::playMovie(const wchar_t* label)
{
	if (m_moviePlayer)
		m_moviePlayer->gotoAndPlay(label);
}

// Prepares one frame for render. Without a camera or a player there is nothing to look from, so it
// yields and builds neither the world nor the movie.
int32_t GameState::build(uint32_t frame, const palisar::IUpdateInfo& info)
{
	PlayerCamera* playerCamera = m_gameContext ? m_gameContext->getPlayerCamera() : nullptr;
	if (!playerCamera || !m_gameContext->getPlayer())
		return BrYield;

	Matrix44 view;
	playerCamera->getView(view, info.getInterval());
	if (m_orthographic && m_viewWidth > 0)
	{
		// Whole pixels only, so that the blocks' edges do not crawl as the camera moves.
		const float pixel = 7.0f / float(m_viewWidth);
		// One pixel is 7.0 / 320 = 0.021875 units. A position of 1.0 is 45.7 pixels, is cut to 45
		// and becomes 0.984375; -1.0 becomes -0.984375, as the cut goes towards zero.
		view(3, 0) = std::trunc(view(3, 0) / pixel) * pixel;
		view(3, 1) = std::trunc(view(3, 1) / pixel) * pixel;
		view(3, 3) = 1.0f;
	}

	m_worldRenderView.setTimes(info.getStateTime(), info.getFrameDeltaTime(), info.getInterval());
	m_worldRenderView.setView(view);
	Ref<world::Entity> rootEntity = m_scene ? m_scene->getRootEntity() : nullptr;
	if (m_worldRenderer && rootEntity)
		m_worldRenderer->build(m_worldRenderView, rootEntity, int32_t(frame));

	if (m_moviePlayer && m_movieRenderer)
	{
		// The renderer is set to this frame before the player draws, because the player's output
		// goes into it.
		m_movieRenderer->build(int32_t(frame), true);
		m_moviePlayer->renderFrame();
	}
	return BrOk;
}

// Draws the world first and the movie over it. Returns true even when there is no view to draw
// into, as after leave.
bool GameState::render(uint32_t frame, const palisar::IUpdateInfo& info)
{
	palisar::IRenderServer* renderServer = m_environment ? m_environment->getRenderServer() : nullptr;
	render::IRenderView* renderView = renderServer ? renderServer->getRenderView() : nullptr;
	if (!renderView)
		return true;

	renderWorldFrame(renderView, m_worldRenderer, m_worldRenderView, m_postProcess, m_postProcessTargets, m_postProcessEffect, int32_t(frame),
		info.getFrameDeltaTime());

	if (m_moviePlayer && m_movieRenderer)
		m_movieRenderer->render(renderView, int32_t(frame));
	return true;
}

bool GameState::take(const palisar::IAction* action)
{
	if (const palisar::ActivationAction* activation = checkedCast<palisar::ActivationAction>(action))
	{
		// Stored only; the next running or orbit step sees it and opens the pause menu. Getting
		// the focus back does not close that menu.
		m_active = activation->isActivated();
		log::debug << (m_active ? L"ACTIVATED" : L"DEACTIVATED") << Endl;
	}
	else if (checkedCast<palisar::FullScreenAction>(action))
	{
		// An orthographic level keeps its fixed view.
		palisar::IRenderServer* renderServer = m_environment ? m_environment->getRenderServer() : nullptr;
		render::IRenderView* renderView = renderServer ? renderServer->getRenderView() : nullptr;
		if (!m_orthographic && renderView)
			createPerspectiveView(renderView->getWidth(), renderView->getHeight());
	}
	// Reported as taken for any action, including those not handled above.
	return true;
}

}
