/*
 * Builds a level on a worker thread while the main thread keeps the loading screen and the music
 * going, then passes on to the next state. Each update starts the loader if the loading screen is
 * idle, asks whether it has ended, and lets the screen switch states when due. m_scene carries the
 * result between the threads: the loader sets it only on success, so a null there after the run
 * means the load failed. The music player and the stop counts go from the constructor through to
 * the game state.
 */
#include "Core/Log/Log.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Framework/IEnvironment.h"
#include "Framework/IResourceServer.h"
#include "Framework/IWorldServer.h"
#include "Framework/State/IStateManager.h"
#include "Framework/State/IUpdateInfo.h"
#include "Resource/IResourceManager.h"
#include "Scene/ISceneController.h"
#include "Scene/ISceneControllerData.h"
#include "Scene/Scene.h"
#include "Script/ScriptContextFactory.h"
#include "Script/ScriptStopScope.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Level/LevelBuilder.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Level/LevelSceneData.h"
#include "Shared/Music/MusicPlayer.h"
#include "Shared/Parameters.h"
#include "Shared/State/GameState.h"
#include "Shared/State/LoadingScreen.h"
#include "Shared/State/LoadState.h"
#include "Shared/State/UnloadState.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/IEntityManager.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/WorldRenderSettings.h"
#include "World/Entity/IEntityBuilder.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.LoadState", LoadState, palisar::IState)

namespace
{

// Null when the environment or its resource server is missing; the loader then gives up without a
// scene.
resource::IResourceManager* getResourceManager(palisar::IEnvironment* environment)
{
	palisar::IResourceServer* resourceServer = environment ? environment->getResourceServer() : nullptr;
	return resourceServer ? resourceServer->getResourceManager() : nullptr;
}

world::IEntityBuilder* getEntityBuilder(palisar::IEnvironment* environment)
{
	palisar::IWorldServer* worldServer = environment ? environment->getWorldServer() : nullptr;
	return worldServer ? worldServer->getEntityBuilder() : nullptr;
}

}

LoadState::LoadState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment, Parameters* parameters, bool orthographic,
	const Guid& levelGuid, MusicPlayer* musicPlayer, script::ScriptStopScope* scriptStops)
:	m_environment(environment)
,	m_gameEnvironment(gameEnvironment)
,	m_parameters(parameters)
,	m_orthographic(orthographic)
,	m_levelGuid(levelGuid)
,	m_musicPlayer(musicPlayer)
,	m_scriptStops(scriptStops ? scriptStops : new script::ScriptStopScope())
{
	// After this the player is never null, so the calls below and in enter and update need no
	// check.
	if (!m_musicPlayer)
		m_musicPlayer = new MusicPlayer(environment);

	// The first pair of the level's group; the tracks go on playing when it is the pair already heard.
	int32_t group = 0;
	int32_t level = 0;
	const GameInfo* gameInfo = m_gameEnvironment->getStaticGameInfo()->getGameInfo();
	// The range check makes group usable as an index: with 3 groups, 0 to 2 pass, while -1 or 3
	// leaves the player's tracks as they are.
	if (gameInfo && m_gameEnvironment->getStaticGameInfo()->findLevel(levelGuid, group, level) && group >= 0 &&
		group < int32_t(gameInfo->m_levelGroups.size()))
	{
		const LevelGroup* levelGroup = gameInfo->m_levelGroups[size_t(group)];
		if (levelGroup && !levelGroup->m_musicResources.empty())
			m_musicPlayer->setTracks(levelGroup->m_musicResources[0]);
	}

	// Without a save game both settings count as 1.0.
	const SaveGameData* saveGame = m_gameEnvironment->getGameData()->getSaveGameData();
	const float musicVolume = saveGame ? saveGame->m_musicVolume : 1.0f;
	const float ambientVolume = saveGame ? saveGame->m_ambientVolume : 1.0f;
	m_musicPlayer->setMusicVolume(musicVolume);
	m_musicPlayer->setAmbientSound(m_gameEnvironment->getThemeAmbientSound(levelGuid));
	// The theme's own volume is scaled by the saved one: 0.5 for the theme and 0.8 saved give 0.4.
	m_musicPlayer->setAmbientVolume(m_gameEnvironment->getThemeAmbientVolume(levelGuid) * ambientVolume);
}

LoadState::~LoadState()
{
	// Covers a state destroyed without leave: the loader works on this object's members, so it has
	// to be gone before they are.
	m_loadingScreen.leave();
}

void LoadState::enter()
{
	m_loadingScreen.enter(m_environment);
	// Over to the second track, the level's own, while the level loads.
	m_musicPlayer->setCrossfadeWeight(0.0f, 1.0f);
}

void LoadState::leave()
{
	// The thread goes before anything it touches.
	m_loadingScreen.leave();
	// A scene still held here was never handed to a game state, so it is this state's to destroy.
	destroyAndRelease(m_scene);
}

int32_t LoadState::update(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const palisar::IUpdateInfo& info)
{
	if (m_loadingScreen.idle())
	{
		// Both references are set before the loader starts, as it reads them on its own thread.
		m_levelSceneData = m_levelGuid;
		m_themeScene = m_gameEnvironment->getThemeScene(m_levelGuid);
		// Drops the scene of an earlier run that was not handed over; otherwise a failed load
		// would look like a success with the old scene.
		if (m_scene)
		{
			m_scene->destroy();
			m_scene = nullptr;
		}
		m_loadingScreen.start(this, &LoadState::loader, control);
	}

	if (m_loadingScreen.update(info, control))
	{
		Ref<palisar::IState> nextState;
		if (m_scene)
		{
			// The level becomes the main thread's only here, after the loader has ended.
			nextState = new GameState(m_environment, m_gameEnvironment, m_parameters, m_scene, m_levelGuid, m_orthographic, m_musicPlayer, m_scriptStops);
			// Cleared so that leave does not destroy the scene the game state is about to play.
			m_scene = nullptr;
		}
		else
		{
			// Back to the front end rather than staying on the loading movie for good.
			log::error << L"Unable to load scene" << Endl;
			nextState = new UnloadState(m_environment, m_gameEnvironment);
		}
		// This only names the next state; updates go on until switchWhenDue makes the change.
		m_loadingScreen.fadeOut(nextState, info);
	}

	m_musicPlayer->update(info.getSimulationDeltaTime());

	m_loadingScreen.switchWhenDue(stateManager, info);
	return UrOk;
}

int32_t LoadState::build(uint32_t frame, const palisar::IUpdateInfo&)
{
	m_loadingScreen.build(frame);
	return BrOk;
}

bool LoadState::render(uint32_t frame, const palisar::IUpdateInfo&)
{
	m_loadingScreen.render(frame);
	return true;
}

bool LoadState::take(const palisar::IAction*)
{
	return true;
}

// Runs on the loader's thread and reports only through m_scene: each path that builds nothing
// leaves it null, which update answers with the unload state.
void LoadState::loader()
{
	// The contexts the scripts of this load get count their stops on from the level's last load, and
	// their top levels share the load's script time: however they loop, the level shows soon.
	const script::ScriptContextFactory::Load scriptLoad(m_scriptStops);
	resource::IResourceManager* resourceManager = getResourceManager(m_environment);
	world::IEntityBuilder* entityBuilder = getEntityBuilder(m_environment);
	if (!resourceManager)
		return;
	resourceManager->bind(m_themeScene);
	resourceManager->bind(m_levelSceneData);
	// Loaded now so that the game state finds it in the cache.
	resourceManager->bindHandle<flash::FlashMovie>(GameState::HudMovieGuid);

	// The only place where the loader looks for a stop request; past it, the build runs through.
	if (m_loadingScreen.stopRequested())
		return;

	m_themeScene.validate();
	m_levelSceneData.validate();
	Ref<scene::Scene> themeScene = m_themeScene.get();
	Ref<LevelSceneData> levelSceneData = m_levelSceneData.get();
	Ref<world::GroupEntity> rootGroup = themeScene ? checkedCast<world::GroupEntity>(themeScene->getRootEntity()) : nullptr;
	// If any one of these is missing, no scene is made, but the flushes below still run.
	if (rootGroup && levelSceneData && levelSceneData->m_levelEntityData && entityBuilder)
	{
		Ref<world::IEntityManager> entityManager = themeScene->getEntityManager();
		// Each path from here reaches the matching end, also when the level entity cannot be
		// created.
		entityBuilder->begin(entityManager);

		Ref<LevelEntity> levelEntity = createLevelEntity(levelSceneData->m_levelEntityData, entityBuilder, resourceManager,
			m_gameEnvironment->getThemeVoxaSet(m_levelGuid));
		if (levelEntity)
		{
			rootGroup->addEntity(levelEntity);
			for (const world::EntityData* entityData : levelSceneData->m_cameraEntityData)
			{
				// An entity that cannot be created is left out, and the level loads without it.
				if (Ref<world::Entity> entity = entityBuilder->create(entityData))
					rootGroup->addEntity(entity);
			}
			Ref<scene::ISceneController> controller;
			if (levelSceneData->m_cameraControllerData)
				controller = levelSceneData->m_cameraControllerData->createController(entityBuilder, entityManager);
			// The new scene shares the theme's entity manager, root group and settings; only the
			// controller comes from the level, and it stays null when the level has no controller
			// data.
			m_scene = new scene::Scene(entityManager, controller, rootGroup, themeScene->getWorldRenderSettings(),
				themeScene->getPostProcessSettings());
		}
		entityBuilder->end();
	}

	resourceManager->flush(m_themeScene.getGuid());
	resourceManager->flush(m_levelGuid);
}

}
