#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Framework/IEnvironment.h"
#include "Framework/IInputServer.h"
#include "Framework/IResourceServer.h"
#include "Framework/State/ActivationAction.h"
#include "Framework/State/IStateManager.h"
#include "Framework/State/IUpdateControl.h"
#include "Framework/State/IUpdateInfo.h"
#include "Input/Rumble/RumbleEffectPlayer.h"
#include "Online/ISession.h"
#include "Resource/IResourceManager.h"
#include "Scene/Scene.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/LevelCompletion.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/LevelInfo.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Input/InputState.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Parameters.h"
#include "Shared/Player/MoveController.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/State/GameState.h"
#include "Shared/State/LoadState.h"
#include "Shared/State/PlayerStep.h"
#include "Shared/State/TheEndState.h"
#include "Shared/State/UnloadState.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/IEntityManager.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.GameState", GameState, palisar::IState)

const Guid GameState::HudMovieGuid(L"{CD9F84BB-2499-FF4B-A899-D2823C77B498}");

namespace
{

const float MinimumDelay = 0.000001f;

// Actions of the input state.
const int32_t ActionCamera = 0;
const int32_t ActionPause = 1;
const int32_t ActionBack = 2;
const int32_t ActionCameraDown = 22;
const int32_t ActionCameraUp = 23;

void collectGameEntities(const world::GroupEntity* group, RefArray<GameEntity>& outEntities)
{
	for (world::Entity* child : group->getEntities())
	{
		if (GameEntity* gameEntity = checkedCast<GameEntity>(child))
			outEntities.push_back(gameEntity);
		else if (const world::GroupEntity* childGroup = checkedCast<world::GroupEntity>(child))
		{
			const world::LayerEntity* layer = checkedCast<world::LayerEntity>(child);
			if (!layer || layer->isEnabled())
				collectGameEntities(childGroup, outEntities);
		}
	}
}

//! The text's leading decimal integer; 0 when it does not begin with one.
int32_t parseInteger(const std::wstring& text)
{
	try
	{
		return int32_t(std::stol(text));
	}
	catch (...)
	{
		return 0;
	}
}

}

GameState::GameState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment, Parameters* parameters, scene::Scene* scene,
	const Guid& levelGuid, bool orthographic)
:	m_environment(environment)
,	m_gameEnvironment(gameEnvironment)
,	m_parameters(parameters)
,	m_scene(scene)
,	m_levelGuid(levelGuid)
,	m_orthographic(orthographic)
{
}

GameState::~GameState() = default;

void GameState::enter()
{
	palisar::IResourceServer* resourceServer = m_environment->getResourceServer();
	resource::IResourceManager* resourceManager = resourceServer ? resourceServer->getResourceManager() : nullptr;
	if (resourceManager && resourceManager->bind(m_hudMovie = HudMovieGuid) && m_hudMovie.validate())
	{
		m_moviePlayer = new flash::FlashMoviePlayer(nullptr);
		if (!m_moviePlayer->create(m_hudMovie.get()))
		{
			log::error << L"Unable to create Flash movie player" << Endl;
			m_moviePlayer = nullptr;
		}
	}
	else
		log::error << L"Unable to bind Flash movie" << Endl;

	m_inputState = new InputState();

	createGameContext();

	if (m_moviePlayer)
		m_moviePlayer->progressFrame(0.05f);

	const GameInfo* gameInfo = m_gameEnvironment->getStaticGameInfo()->getGameInfo();
	freeze(gameInfo ? gameInfo->m_gameStartDelay : 0.0f, L"StartGame");
	if (PlayerEntity* player = m_gameContext->getPlayer())
		player->setSpawnEffectEnabled(true);

	m_parameters->set(L"SCORE_SHOW", 0);
	m_parameters->set(L"REMOVE_GUI", 0);
	m_parameters->set(L"SCORE_DIRTY", 1);
	m_inputEnableDelay = 0.5f;
}

void GameState::createGameContext()
{
	Ref<world::GroupEntity> rootGroup = m_scene ? checkedCast<world::GroupEntity>(m_scene->getRootEntity()) : nullptr;
	if (rootGroup)
	{
		for (world::Entity* child : rootGroup->getEntities())
		{
			if ((m_levelEntity = checkedCast<LevelEntity>(child)) != nullptr)
				break;
		}
	}

	m_gameContext = new GameContext(m_environment, m_gameEnvironment, rootGroup);
	if (m_levelEntity && m_levelEntity->getPlayerEntity())
	{
		m_gameContext->setPlayer(m_levelEntity->getPlayerEntity());
		m_gameContext->createPlayer();
	}

	m_parameters->set(L"FINISHED", 0);
	if (m_levelEntity)
		m_levelEntity->fireInitEvent(m_gameContext);
	RefArray<GameEntity> entities;
	getGameEntities(entities);
	for (GameEntity* entity : entities)
		entity->eventInit(m_gameContext);

	m_parameters->set(L"MAXSTARS", m_parameters->get(L"STARS"));
	int32_t group = 0;
	int32_t level = 0;
	if (m_gameEnvironment->getStaticGameInfo()->findLevel(m_levelGuid, group, level))
	{
		m_parameters->set(L"CURRENT_LEVEL", level);
		m_parameters->set(L"CURRENT_GROUP", group);
	}
}

void GameState::leave()
{
	if (m_gameContext)
	{
		RefArray<GameEntity> entities;
		getGameEntities(entities);
		for (GameEntity* entity : entities)
			entity->eventDestroy(m_gameContext);
	}

	palisar::IInputServer* inputServer = m_environment ? m_environment->getInputServer() : nullptr;
	if (input::RumbleEffectPlayer* rumblePlayer = inputServer ? inputServer->getRumbleEffectPlayer() : nullptr)
		rumblePlayer->stopAll();

	destroyAndRelease(m_scene);
	destroyAndRelease(m_moviePlayer);
	destroyAndRelease(m_gameContext);
	m_levelEntity = nullptr;
	m_environment = nullptr;
	m_gameEnvironment = nullptr;
	m_inputState = nullptr;
}

void GameState::getGameEntities(RefArray<GameEntity>& outEntities) const
{
	if (m_levelEntity)
		m_levelEntity->getGameEntities(outEntities);
	if (m_scene)
	{
		RefArray<world::Entity> layers;
		if (Ref<world::IEntityManager> entityManager = m_scene->getEntityManager())
			entityManager->getEntitiesOf(world::LayerEntity::getClassTypeInfo(), layers);
		for (world::Entity* entity : layers)
		{
			const world::LayerEntity* layer = checkedCast<world::LayerEntity>(entity);
			if (layer && layer->isEnabled())
				collectGameEntities(layer, outEntities);
		}
	}
	if (m_gameContext && m_gameContext->getPlayer())
		outEntities.push_back(m_gameContext->getPlayer());
}

void GameState::freeze(float delay, const std::wstring& event)
{
	m_pendingDelay = delay;
	m_pendingEvent = event;
}

int32_t GameState::update(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const palisar::IUpdateInfo& info)
{
	palisar::IInputServer* inputServer = m_environment->getInputServer();
	if (inputServer && inputServer->getInputSystem())
		m_inputState->update(inputServer->getInputSystem());

	if (m_gameContext->getCameraLockMode() == 1 || m_gameContext->getCameraLockMode() == 2)
	{
		m_inputState->clear(ActionCameraDown);
		m_inputState->clear(ActionCameraUp);
		m_inputState->clear(ActionCamera);
	}

	m_parameters->set(L"TIME", int32_t(info.getStateTime() * 1000.0f));

	if (control.getPause())
		pausedSteps(control, info);
	else
		runningSteps(control, info);

	// Level end: only once no timed event is pending.
	const int32_t finished = m_parameters->get(L"FINISHED");
	if (finished != 0 && m_pendingDelay < MinimumDelay)
	{
		if (finished == 1 && !control.getPause())
			freeze(2.0f, L"LevelComplete");
		else if (finished == 2)
			stateManager->enter(new UnloadState(m_environment, m_gameEnvironment));
	}

	movieStep(stateManager, control, info);

	// A first completion of the game plays the end sequence.
	if (m_theEndPending)
	{
		m_theEndPending = false;
		stateManager->enter(new TheEndState(m_environment, m_gameEnvironment));
	}

	return m_quitRequested ? UrExit : UrOk;
}

void GameState::runningSteps(palisar::IUpdateControl& control, const palisar::IUpdateInfo& info)
{
	const float deltaTime = info.getSimulationDeltaTime();

	if (m_inputState->isPressed(ActionPause) || m_inputState->isPressed(ActionBack) || !m_active)
	{
		m_menuShown = true;
		control.setPause(true);
		if (m_parameters->get(L"CURRENT_GROUP") != 0)
			m_parameters->set(L"SCORE_SHOW", 2);
		m_parameters->set(L"SCORE_DIRTY", 1);
		playMovie(L"PauseMenu");
		return;
	}

	if (m_pendingDelay >= MinimumDelay)
	{
		const float rest = m_pendingDelay - deltaTime;
		if (rest <= MinimumDelay)
		{
			m_pendingDelay = 0.0f;
			if (m_pendingEvent == L"DeathRestart")
			{
				control.setPause(true);
				m_parameters->set(L"SCORE_SHOW", 0);
				m_parameters->set(L"SCORE_DIRTY", 1);
				playMovie(L"FailureMenu");
			}
			else if (m_pendingEvent == L"LevelComplete")
			{
				control.setPause(true);
				completeLevel();
			}
			else if (m_pendingEvent == L"StartGame")
			{
				if (PlayerEntity* player = m_gameContext->getPlayer())
					player->setSpawnEffectEnabled(false);
			}
		}
		else
			m_pendingDelay = rest;
		// While an event counts down only the scene moves.
		if (m_scene)
			m_scene->update(info.getSimulationTime(), deltaTime);
		return;
	}

	if (m_scene)
		m_scene->update(info.getSimulationTime(), deltaTime);
	RefArray<GameEntity> entities;
	getGameEntities(entities);
	for (GameEntity* entity : entities)
		entity->eventTick(m_gameContext, deltaTime);
	if (m_levelEntity)
		m_levelEntity->fireTickEvent(m_gameContext, deltaTime);
	if (PlayerEntity* player = m_gameContext->getPlayer())
		stepPlayer(m_gameContext, entities, m_parameters, player, deltaTime);
}

void GameState::pausedSteps(palisar::IUpdateControl& control, const palisar::IUpdateInfo&)
{
	// Without a player camera the camera is always back at the ball.
	if (m_guiShown)
	{
		m_guiShown = false;
		m_guiSceneUpdate = false;
		control.setPause(false);
		setResumedScoreShow();
	}
}

void GameState::setResumedScoreShow()
{
	m_parameters->set(L"SCORE_SHOW", m_parameters->get(L"CURRENT_GROUP") == 0 ? 3 : 1);
	m_parameters->set(L"SCORE_DIRTY", 1);
}

void GameState::movieStep(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const palisar::IUpdateInfo& info)
{
	if (!m_moviePlayer || !m_moviePlayer->getMovie())
		return;
	const float deltaTime = info.getSimulationDeltaTime();
	m_moviePlayer->progressFrame(deltaTime);

	const int32_t stars = m_parameters->get(L"STARS");
	if (m_parameters->get(L"SCORE_DIRTY") != 0 || stars != m_lastStars)
	{
		m_parameters->set(L"SCORE_DIRTY", 0);
		m_lastStars = stars;
	}

	if (control.getPause() || m_pendingDelay >= MinimumDelay)
	{
		m_inputEnableDelay = 0.5f;
		m_gameContext->setEnablePlayerInput(false);
		std::wstring command;
		std::wstring argument;
		// One command per update: the next waits for the next update.
		if (m_moviePlayer->getFsCommand(command, argument))
		{
			m_inputState->reset(true);
			if (PlayerEntity* player = m_gameContext->getPlayer())
			{
				if (InputState* playerInput = player->getController() ? player->getController()->getInputState() : nullptr)
				{
					playerInput->reset(false);
					playerInput->latchJump();
				}
			}
			this->command(stateManager, control, command, argument);
		}
	}

	if (m_inputEnableDelay > 0.0f)
	{
		m_inputEnableDelay -= deltaTime;
		if (m_inputEnableDelay <= 0.0f)
			m_gameContext->setEnablePlayerInput(true);
	}
}

void GameState::command(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const std::wstring& command, const std::wstring& argument)
{
	if (command == L"PauseActionContinue" || command == L"ToggleMuteMusic")
	{
		m_menuShown = false;
		m_unmuffled = false;
		control.setPause(false);
		if (command == L"PauseActionContinue")
		{
			m_parameters->set(L"SCORE_SHOW", m_parameters->get(L"CURRENT_GROUP") != 0 ? 1 : 3);
			m_parameters->set(L"SCORE_DIRTY", 1);
		}
		if (m_moviePlayer)
			m_moviePlayer->gotoAndStop(L"EmptyFrame");
	}
	else if (command == L"SetGroup")
		m_selectedGroup = parseInteger(argument);
	else if (command == L"SetLevel")
		m_selectedLevel = parseInteger(argument);
	else if (command == L"LoadLevel")
	{
		const GameInfo* gameInfo = m_gameEnvironment->getStaticGameInfo()->getGameInfo();
		if (!gameInfo || m_selectedGroup < 0 || m_selectedGroup >= int32_t(gameInfo->m_levelGroups.size()))
			return;
		const LevelGroup* group = gameInfo->m_levelGroups[size_t(m_selectedGroup)];
		if (!group || m_selectedLevel < 0 || m_selectedLevel >= int32_t(group->m_levelInfos.size()) || !group->m_levelInfos[size_t(m_selectedLevel)])
			return;
		const LevelInfo* level = group->m_levelInfos[size_t(m_selectedLevel)];
		stateManager->enter(new LoadState(m_environment, m_gameEnvironment, new Parameters(), level->m_twoDmode, level->m_guid));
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
		online::ISession* session = m_gameEnvironment->getSession();
		if (session && session->rewardAchievement(argument))
			log::info << L"Achievement \"" << argument << L"\" awarded successfully" << Endl;
		else
			log::error << L"Unable to reward achievement \"" << argument << L"\"; no achievement or session" << Endl;
	}
}

void GameState::completeLevel()
{
	m_parameters->set(L"SCORE_SHOW", 0);
	m_parameters->set(L"SCORE_DIRTY", 1);
	m_parameters->set(L"UNLOCKED_WORLD", -1);
	m_parameters->set(L"UNLOCKED_THEME", -1);

	int32_t group = 0;
	int32_t level = 0;
	m_gameEnvironment->getStaticGameInfo()->findLevel(m_levelGuid, group, level);
	const int32_t number = m_gameEnvironment->getStaticGameInfo()->getLevelIndex(group, level);
	const int32_t pixels = m_levelEntity ? m_levelEntity->getPixelatedVoxaCount() + m_levelEntity->getPixelatedPickupCount() : 0;

	const LevelCompletion completion = game::completeLevel(m_gameEnvironment, m_levelGuid, m_parameters->get(L"SCORE"), pixels);
	m_parameters->set(L"UNLOCKED_WORLD", completion.unlockedWorld);
	m_parameters->set(L"UNLOCKED_THEME", completion.unlockedTheme);
	// The first group keeps no results and shows no group completion.
	if (number >= 10)
		m_parameters->set(L"WIN_MENU_STATE", completion.groupCompleted ? 1 : 0);
	if (completion.gameCompleted)
		m_theEndPending = true;

	if (!m_theEndPending)
		playMovie(L"WinMenu");
}

void GameState::playMovie(const wchar_t* label)
{
	if (m_moviePlayer)
		m_moviePlayer->gotoAndPlay(label);
}

int32_t GameState::build(uint32_t, const palisar::IUpdateInfo&)
{
	// Nothing is built without the player camera.
	return BrYield;
}

bool GameState::render(uint32_t, const palisar::IUpdateInfo&)
{
	return true;
}

bool GameState::take(const palisar::IAction* action)
{
	if (const palisar::ActivationAction* activation = checkedCast<palisar::ActivationAction>(action))
	{
		m_active = activation->isActivated();
		log::debug << (m_active ? L"ACTIVATED" : L"DEACTIVATED") << Endl;
	}
	return true;
}

}
