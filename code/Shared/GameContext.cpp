#include "Framework/IAudioServer.h"
#include "Framework/IEnvironment.h"
#include "Framework/IPhysicsServer.h"
#include "Physics/PhysicsManager.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Input/InputState.h"
#include "Shared/Player/MoveControllerPhysics.h"
#include "Shared/Player/MovementStateStorage.h"
#include "Shared/Player/PlayerEntity.h"
#include "World/Entity/GroupEntity.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.GameContext", GameContext, Object)

GameContext::GameContext(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment, world::GroupEntity* rootGroup)
:	m_environment(environment)
,	m_gameEnvironment(gameEnvironment)
,	m_rootGroup(rootGroup)
{
	if (physics::PhysicsManager* physicsManager = getPhysicsManager())
		physicsManager->setGravity(m_gravity);
}

GameContext::~GameContext() = default;

void GameContext::destroy()
{
	m_environment = nullptr;
	m_gameEnvironment = nullptr;
	m_rootGroup = nullptr;
	m_player = nullptr;
	m_movementRecording = nullptr;
}

physics::PhysicsManager* GameContext::getPhysicsManager() const
{
	palisar::IPhysicsServer* physicsServer = m_environment ? m_environment->getPhysicsServer() : nullptr;
	return physicsServer ? physicsServer->getPhysicsManager() : nullptr;
}

sound::SoundSystem* GameContext::getSoundSystem() const
{
	palisar::IAudioServer* audioServer = m_environment ? m_environment->getAudioServer() : nullptr;
	return audioServer ? audioServer->getSoundSystem() : nullptr;
}

sound::SurroundEnvironment* GameContext::getSurroundEnvironment() const
{
	palisar::IAudioServer* audioServer = m_environment ? m_environment->getAudioServer() : nullptr;
	return audioServer ? audioServer->getSurroundEnvironment() : nullptr;
}

float GameContext::getSoundFxVolume() const
{
	DynamicGameData* gameData = m_gameEnvironment ? m_gameEnvironment->getGameData() : nullptr;
	SaveGameData* saveGame = gameData ? gameData->getSaveGameData() : nullptr;
	return saveGame ? saveGame->m_soundFxVolume : 1.0f;
}

void GameContext::setPlayer(PlayerEntity* player)
{
	m_player = player;
}

void GameContext::createPlayer()
{
	m_movementRecording = new MovementStateStorage();
	if (!m_player)
		return;

	Ref<InputState> inputState = new InputState();
	Ref<MoveControllerPhysics> controller = new MoveControllerPhysics(inputState, m_movementRecording);

	Transform spawn;
	m_player->getSpawnTransform(spawn);
	m_player->reset();

	float ballStartHeight = GameInfo().m_ballStartHeight;
	if (m_gameEnvironment && m_gameEnvironment->getStaticGameInfo() && m_gameEnvironment->getStaticGameInfo()->getGameInfo())
		ballStartHeight = m_gameEnvironment->getStaticGameInfo()->getGameInfo()->m_ballStartHeight;
	const Transform start(spawn.getTranslation() + spawn.rotate(Vector4(0.0f, ballStartHeight, 0.0f, 0.0f)), spawn.getRotation());
	m_player->setTransform(start);
	controller->reset(start, m_player->getRadius());

	// Down follows the spawn orientation.
	setGravityDirection(spawn.rotate(Vector4(0.0f, -1.0f, 0.0f, 0.0f)));
	m_player->setController(controller);
}

void GameContext::setGravityDirection(const Vector4& direction)
{
	m_gravity = direction.asDirection() * SimdScalar(10.0f);
	if (physics::PhysicsManager* physicsManager = getPhysicsManager())
		physicsManager->setGravity(m_gravity);
}

void GameContext::setGlobalTempVolume(float factor, float time, float fadeTime)
{
	m_temporaryVolumeFactor = factor;
	m_temporaryVolumeTime = time;
	m_temporaryVolumeFadeTime = fadeTime;
}

}
