/*
 * Holds the shared state of a running level and carries out what its scripts ask for. Scripts
 * reach the methods through the table in registerGameContextClass, and the names they pass in are
 * checked by acceptScriptName before anything is kept or handed on. Work on the scene starts from
 * getGameEntities, which gathers blocks, pickups, player and ghosts into one list for resetting,
 * switching and transporting. createPlayer begins a run with a new recording, and createNewGhost
 * gives the finished recording to a ghost before starting the next run. Most services are looked
 * up through the two environments at each call, so after destroy the lookups give null, 0 or
 * another neutral value.
 */
#include <algorithm>
#include <cstdint>
#include <limits>
#include "Core/Log/Log.h"
#include "Core/Settings/PropertyFloat.h"
#include "Core/Settings/Settings.h"
#include "Framework/IAudioServer.h"
#include "Framework/IEnvironment.h"
#include "Framework/IPhysicsServer.h"
#include "Online/ISession.h"
#include "Physics/PhysicsManager.h"
#include "Script/AutoScriptClass.h"
#include "Script/IScriptManager.h"
#include "Script/ScriptLog.h"
#include "Shared/Camera/PlayerCamera.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Parameters.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Input/InputState.h"
#include "Shared/Player/MoveControllerPhysics.h"
#include "Shared/Player/MoveControllerReplay.h"
#include "Shared/Player/MovementStateStorage.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/Sound/SoundGroup.h"
#include "Sound/Sound.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/IEntityManager.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.GameContext", GameContext, Object)

GameContext::GameContext(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment, Parameters* parameters,
	world::IEntityManager* entityManager, world::GroupEntity* rootGroup, LevelEntity* levelEntity, const Guid& levelGuid,
	const RefArray<world::LayerEntity>& layers)
:	m_environment(environment)
,	m_gameEnvironment(gameEnvironment)
,	m_parameters(parameters)
,	m_entityManager(entityManager)
,	m_levelEntity(levelEntity)
,	m_layers(layers)
,	m_rootGroup(rootGroup)
,	m_player(levelEntity ? levelEntity->getPlayerEntity() : nullptr)
,	m_levelGuid(levelGuid)
{
	// m_gravity already has its in-class value here, and m_environment is set by the initializer
	// list, which getPhysicsManager depends on.
	if (physics::PhysicsManager* physicsManager = getPhysicsManager())
		physicsManager->setGravity(m_gravity);
	// Without settings the member keeps its default of 10, the same value the lookup falls back
	// to.
	if (Settings* settings = m_environment ? m_environment->getSettings() : nullptr)
		m_surroundMaxDistance = settings->getProperty<PropertyFloat>(L"Audio.Surround/MaxDistance", 10.0f);
}

GameContext::~GameContext() = default;

// The ghosts and sound groups need more than dropping the reference: ghosts are destroyed and
// groups give up their sound before their lists are cleared. The player is only let go.
void GameContext::destroy()
{
	m_environment = nullptr;
	m_gameEnvironment = nullptr;
	m_parameters = nullptr;
	m_entityManager = nullptr;
	m_rootGroup = nullptr;
	m_levelEntity = nullptr;
	m_layers.clear();
	m_playerCamera = nullptr;
	m_player = nullptr;
	for (PlayerEntity* ghost : m_ghosts)
	{
		// A slot of the ghost list may be null. The sound groups below need no such check, since
		// addToSoundGroup adds only groups it has just made.
		if (ghost)
			ghost->destroy();
	}
	m_ghosts.clear();
	m_activeGhosts = 0;
	m_movementRecording = nullptr;
	for (SoundGroup* group : m_soundGroups)
		group->releaseSound();
	m_soundGroups.clear();
}

void GameContext::setPlayerCamera(PlayerCamera* playerCamera)
{
	m_playerCamera = playerCamera;
}

// Appends without clearing outEntities first. The order matters to transport, which takes the
// first match: the level entity's own entities come before those of the layers.
void GameContext::getGameEntities(RefArray<GameEntity>& outEntities) const
{
	if (m_levelEntity)
		m_levelEntity->getGameEntities(outEntities);
	for (world::LayerEntity* layer : m_layers)
	{
		// Entities in a disabled layer are left out, so they are not switched, reset or chosen as
		// a transport target either.
		if (!layer || !layer->isEnabled())
			continue;
		RefArray<world::Entity> inside;
		layer->getEntitiesOf(GameEntity::getClassTypeInfo(), inside);
		for (world::Entity* entity : inside)
			outEntities.push_back(checkedCast<GameEntity>(entity));
	}
	if (m_player)
		outEntities.push_back(m_player);
	// Null slots are passed on as they are, so callers must check an entry before using it.
	for (PlayerEntity* ghost : m_ghosts)
		outEntities.push_back(ghost);
}

void GameContext::createNewGhost()
{
	// Nothing in the game fills the ghost list, so this normally does nothing.
	if (m_activeGhosts >= int32_t(m_ghosts.size()) || !m_player)
		return;

	// The player's place is read before the resets, because the player is itself in the list being
	// reset.
	Transform at;
	m_player->getTransform(at);
	RefArray<GameEntity> entities;
	getGameEntities(entities);
	for (GameEntity* entity : entities)
	{
		if (entity)
			entity->reset();
	}
	// Ghosts already replaying start again from the same place as the new one. With three slots
	// and m_activeGhosts at 1, slot 0 restarts here, slot 1 gets the recording below and the count
	// becomes 2.
	for (int32_t i = 0; i < m_activeGhosts; ++i)
	{
		if (MoveController* controller = m_ghosts[uint32_t(i)] ? m_ghosts[uint32_t(i)]->getController() : nullptr)
			controller->reset(at, m_ghosts[uint32_t(i)]->getRadius());
	}

	PlayerEntity* ghost = m_ghosts[uint32_t(m_activeGhosts)];
	if (ghost)
	{
		// The recording has just been written by the player's run, so it is rewound before it is
		// replayed.
		if (m_movementRecording)
			m_movementRecording->rewind();
		// The replay gets an input state of its own, separate from the one createPlayer makes for
		// the player.
		Ref<MoveControllerReplay> replay = new MoveControllerReplay(new InputState(), m_movementRecording);
		replay->reset(at, ghost->getRadius());
		ghost->setController(replay);
		ghost->setTransform(at);
	}
	// The count also rises for a null slot, so the next call moves on to the following one.
	++m_activeGhosts;
	// Has to come after the replay has taken m_movementRecording, because createPlayer puts a new
	// recording in its place.
	createPlayer();
}

float GameContext::getMinDistanceToActivePlayers(world::Entity* entity) const
{
	// A missing entity or player gives 0, which a caller cannot tell from an entity at the
	// player's very position.
	if (!entity || !m_player)
		return 0.0f;
	float nearest = m_player->getDistanceToEntity(entity);
	for (int32_t i = 0; i < m_activeGhosts && i < int32_t(m_ghosts.size()); ++i)
	{
		if (PlayerEntity* ghost = m_ghosts[uint32_t(i)])
			nearest = std::min(nearest, ghost->getDistanceToEntity(entity));
	}
	return nearest;
}

// Disabled layers are found too, unlike in getGameEntities, so a script can get hold of a layer
// that is switched off.
world::LayerEntity* GameContext::getGamemodeEntity(const std::wstring& name) const
{
	for (world::LayerEntity* layer : m_layers)
	{
		if (layer && layer->getName() == name)
			return layer;
	}
	return nullptr;
}

namespace
{

//! What scripts may keep in the parameters, which live outside their memory limit: the game's own names are short and few.
constexpr size_t MaxScriptParameterName = 256;
constexpr size_t MaxScriptParameters = 1024;

//! Achievement names go on to the online session and its store; the declared ones are short.
constexpr size_t MaxAchievementName = 256;

// The parameters must not be null; callers test that first. With 1024 values held, a name already
// among them can still be changed, while a new one is refused; with 1023 held, one more new name
// fits.
bool acceptParameterName(const Parameters* parameters, const std::wstring& name)
{
	const bool room = parameters->getValues().size() < MaxScriptParameters || parameters->getValues().count(name) != 0;
	return acceptScriptName(L"parameter", name, MaxScriptParameterName, room, std::to_wstring(MaxScriptParameters) + L" are kept");
}

}

// The caller works out whether there is room, as only it knows its store. The length limit is
// inclusive: with a maxName of 256, a name of 256 characters passes and one of 257 is refused.
bool acceptScriptName(const wchar_t* kind, const std::wstring& name, size_t maxName, bool room, const std::wstring& kept)
{
	if (name.size() <= maxName && room)
		return true;
	// Only the first 64 characters of the name are repeated, followed by dots when it is longer,
	// so a huge name cannot fill the log.
	script::ScriptLog::write(script::ScriptLog::Stream::Warning, L"Script " + std::wstring(kind) + L" \"" + name.substr(0, 64) +
		(name.size() > 64 ? L"..." : L"") + L"\" refused; names have at most " + std::to_wstring(maxName) + L" characters" +
		(kept.empty() ? L"" : L" and " + kept));
	return false;
}

void GameContext::setParameter(const std::wstring& name, int32_t value)
{
	if (m_parameters && acceptParameterName(m_parameters, name))
		m_parameters->set(name, value);
}

int32_t GameContext::getParameter(const std::wstring& name) const
{
	return m_parameters ? m_parameters->get(name) : 0;
}

void GameContext::addParameter(const std::wstring& name, int32_t value)
{
	// Scripts add whatever they like: the sum stops at the ends of the range instead of overflowing.
	if (!m_parameters || !acceptParameterName(m_parameters, name))
		return;
	// Two 32-bit values always fit in a 64-bit sum, so clamping can happen before narrowing. For
	// example, 2147483000 plus 1000 gives 2147484000, which is stored as 2147483647.
	const int64_t sum = int64_t(m_parameters->get(name)) + int64_t(value);
	m_parameters->set(name, int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
}

// Works on a list gathered beforehand, so a toggle that changes the scene does not disturb the
// loop.
void GameContext::switchAllOnOff()
{
	RefArray<GameEntity> entities;
	getGameEntities(entities);
	for (GameEntity* entity : entities)
	{
		// The list also holds the player and the ghosts; this test picks out the two kinds that
		// are switched.
		if (checkedCast<VoxaEntity>(entity) || checkedCast<PickupEntity>(entity))
			entity->toggleSwitch(this);
	}
}

void GameContext::transport(PlayerEntity* player)
{
	if (!player)
		return;
	RefArray<GameEntity> entities;
	getGameEntities(entities);
	for (GameEntity* entity : entities)
	{
		VoxaEntity* block = checkedCast<VoxaEntity>(entity);
		// Skipping the block the player is on makes a pair of transporters lead to each other.
		// With three, the first leads to the second, and both the second and the third lead back
		// to the first.
		if (block && block->getVoxaType() == VoxaEntity::VeTransporterBlock && block != player->getCurrentVoxaEntity())
		{
			player->setTransportTarget(block);
			return;
		}
	}
}

// There is room for one pending event: a second call replaces the delay and name of the first.
void GameContext::freeze(float delay, const std::wstring& eventName)
{
	m_pendingEventDelay = delay;
	m_pendingEventName = eventName;
}

// Groups are told apart by the sound object, not by its name, so two names that yield the same
// sound share one group. An entity that is no game entity, or has no such sound, is ignored.
void GameContext::addToSoundGroup(const std::wstring& soundName, world::Entity* entity)
{
	GameEntity* gameEntity = checkedCast<GameEntity>(entity);
	if (!gameEntity)
		return;
	Ref<sound::Sound> sound = gameEntity->getSound(this, soundName);
	if (!sound)
		return;

	SoundGroup* group = nullptr;
	for (SoundGroup* candidate : m_soundGroups)
	{
		if (candidate->getSound() == sound)
		{
			group = candidate;
			break;
		}
	}
	if (!group)
	{
		// The channel index is taken only once a new group is certain, so calls that return early
		// or join a group use none up.
		Ref<SoundGroup> created = new SoundGroup(sound, takeSoundChannelIndex(), m_surroundMaxDistance);
		m_soundGroups.push_back(created);
		group = created;
	}

	// Starts as identity so that the transform is defined even if getTransform does not fill it.
	Transform transform = Transform::identity();
	gameEntity->getTransform(transform);
	const VoxaEntity* block = checkedCast<VoxaEntity>(gameEntity);
	// The flag is false for anything that is not a block, pickups included.
	group->addEmitter(transform, block && !block->isRandomFlipable());
}

// Finds the group through the same sound lookup as addToSoundGroup, so the entity must still give
// the same sound for that name.
void GameContext::removeFromSoundGroup(const std::wstring& soundName, world::Entity* entity)
{
	GameEntity* gameEntity = checkedCast<GameEntity>(entity);
	if (!gameEntity)
		return;
	Ref<sound::Sound> sound = gameEntity->getSound(this, soundName);
	if (!sound)
		return;
	for (SoundGroup* group : m_soundGroups)
	{
		if (group->getSound() != sound)
			continue;
		Transform transform = Transform::identity();
		gameEntity->getTransform(transform);
		// The emitter is identified by position alone, so the entity has to be where it was when
		// it was added. The group itself stays in the list and keeps its channel for later
		// emitters.
		group->removeEmitter(transform.getTranslation());
		break;
	}
}

void GameContext::rewardAchievement(const std::wstring& achievementId)
{
	// Nothing is stored here, so room is always true and only the length can cause a refusal; the
	// empty last argument leaves the second half of the warning out.
	if (!acceptScriptName(L"achievement", achievementId, MaxAchievementName, true, std::wstring()))
		return;
	online::ISession* session = m_gameEnvironment ? m_gameEnvironment->getSession() : nullptr;
	// A missing session and a session that says no take the same branch and log the same line.
	if (session && session->rewardAchievement(achievementId))
		log::info << L"Achievement \"" << achievementId << L"\" awarded successfully" << Endl;
	else
		log::error << L"Unable to reward achievement \"" << achievementId << L"\"; no achievement or session" << Endl;
}

void GameContext::withdrawAchievement(const std::wstring& achievementId)
{
	if (!acceptScriptName(L"achievement", achievementId, MaxAchievementName, true, std::wstring()))
		return;
	online::ISession* session = m_gameEnvironment ? m_gameEnvironment->getSession() : nullptr;
	if (session && session->withdrawAchievement(achievementId))
		log::info << L"Achievement \"" << achievementId << L"\" withdrawn successfully" << Endl;
	else
		log::error << L"Unable to withdraw achievement \"" << achievementId << L"\"; no achievement or session" << Endl;
}

void GameContext::increaseStatFireStart()
{
	if (m_gameEnvironment)
		m_gameEnvironment->increaseStatFireStart();
}

void GameContext::increaseStatBlocksBroken()
{
	if (m_gameEnvironment)
		m_gameEnvironment->increaseStatBlocksBroken();
}

int32_t GameContext::getCurrentThemeIndex() const
{
	// The cast comes before the subtraction, so index 0 gives -1 whatever integer type it has;
	// index 3 gives 2. Without a game environment the result is -1 as well.
	return m_gameEnvironment ? int32_t(m_gameEnvironment->getThemeIndex(m_levelGuid)) - 1 : -1;
}

// The level's guid is turned into a group and level, and these into one index into the saved
// scores.
int32_t GameContext::getCurrentLevelHighScore() const
{
	StaticGameInfo* description = m_gameEnvironment ? m_gameEnvironment->getStaticGameInfo() : nullptr;
	DynamicGameData* gameData = m_gameEnvironment ? m_gameEnvironment->getGameData() : nullptr;
	SaveGameData* saveGame = gameData ? gameData->getSaveGameData() : nullptr;
	int32_t group = 0;
	int32_t level = 0;
	if (!description || !saveGame || !description->findLevel(m_levelGuid, group, level))
		return 0;
	const int32_t index = description->getLevelIndex(group, level);
	// The saved list may be shorter than the list of levels, so an index beyond its end counts as
	// no score.
	if (index < 0 || size_t(index) >= saveGame->m_score.size())
		return 0;
	return saveGame->m_score[size_t(index)];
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

// Only swaps the reference; the new player gets its controller, recording and start position from
// createPlayer.
void GameContext::setPlayer(PlayerEntity* player)
{
	m_player = player;
}

// The recording is replaced even when there is no player. Otherwise the same recording goes to the
// new controller, so getMovementRecording and the controller refer to one object.
void GameContext::createPlayer()
{
	m_movementRecording = new MovementStateStorage();
	if (!m_player)
		return;

	Ref<InputState> inputState = new InputState();
	Ref<MoveControllerPhysics> controller = new MoveControllerPhysics(inputState, m_movementRecording);

	Transform spawn;
	m_player->getSpawnTransform(spawn);
	// The reset comes before the transform is set, so it cannot undo the start position.
	m_player->reset();

	// A default-constructed GameInfo supplies the height when the game environment has none to
	// offer.
	float ballStartHeight = GameInfo().m_ballStartHeight;
	if (m_gameEnvironment && m_gameEnvironment->getStaticGameInfo() && m_gameEnvironment->getStaticGameInfo()->getGameInfo())
		ballStartHeight = m_gameEnvironment->getStaticGameInfo()->getGameInfo()->m_ballStartHeight;
	// The height is turned with the spawn, so it points away from the gravity set below: an
	// upright spawn starts the player above it along Y, one turned upside down starts it below.
	const Transform start(spawn.getTranslation() + spawn.rotate(Vector4(0.0f, ballStartHeight, 0.0f, 0.0f)), spawn.getRotation());
	m_player->setTransform(start);
	controller->reset(start, m_player->getRadius());

	// Down follows the spawn orientation.
	setGravityDirection(spawn.rotate(Vector4(0.0f, -1.0f, 0.0f, 0.0f)));
	// The controller is attached last, when it already stands at the start position and gravity
	// has its new direction.
	m_player->setController(controller);
}

void GameContext::setGravityDirection(const Vector4& direction)
{
	// Kept here even without a physics manager, so getGravity still follows the direction.
	m_gravity = direction.asDirection() * SimdScalar(10.0f);
	if (physics::PhysicsManager* physicsManager = getPhysicsManager())
		physicsManager->setGravity(m_gravity);
}

// A new call overwrites whatever is left of the previous change; the values are not combined.
void GameContext::setGlobalTempVolume(float factor, float time, float fadeTime)
{
	m_temporaryVolumeFactor = factor;
	m_temporaryVolumeTime = time;
	m_temporaryVolumeFadeTime = fadeTime;
}

namespace
{

// Free functions like this one take the context as their first argument, which lets them be
// registered beside the real methods.
void scriptWriteLn(GameContext*, const std::wstring& text)
{
	script::ScriptLog::write(text);
}

void scriptSetLockedMode2D(GameContext* context)
{
	context->setCameraLockMode(2);
}

void scriptSetLockedMode2_5D(GameContext* context)
{
	context->setCameraLockMode(1);
}

void scriptSetLockedMode3D(GameContext* context)
{
	context->setCameraLockMode(0);
}

// Takes the number scripts pass between name and entity and drops it, since addToSoundGroup has no
// parameter for it.
void scriptAddToSoundGroup(GameContext* context, const std::wstring& soundName, float, world::Entity* entity)
{
	context->addToSoundGroup(soundName, entity);
}

}

// The strings are the names level scripts call, so changing one breaks the scripts that use it,
// while the C++ side can be renamed freely. Some differ already: getPlayerEntity calls getPlayer.
void registerGameContextClass(script::IScriptManager* scriptManager)
{
	Ref<script::AutoScriptClass<GameContext>> contextClass = new script::AutoScriptClass<GameContext>();
	contextClass->addMethod(L"createPlayer", &GameContext::createPlayer);
	contextClass->addMethod(L"createNewGhost", &GameContext::createNewGhost);
	contextClass->addMethod(L"getLevelEntity", &GameContext::getLevelEntity);
	contextClass->addMethod(L"getGamemodeEntity", &GameContext::getGamemodeEntity);
	contextClass->addMethod(L"getPlayerEntity", &GameContext::getPlayer);
	contextClass->addMethod(L"getPlayerCamera", &GameContext::getPlayerCamera);
	contextClass->addMethod(L"setParameter", &GameContext::setParameter);
	contextClass->addMethod(L"getParameter", &GameContext::getParameter);
	contextClass->addMethod(L"addParameter", &GameContext::addParameter);
	contextClass->addMethod(L"writeLn", &scriptWriteLn);
	contextClass->addMethod(L"freeze", &GameContext::freeze);
	contextClass->addMethod(L"setLockedMode2D", &scriptSetLockedMode2D);
	contextClass->addMethod(L"setLockedMode2_5D", &scriptSetLockedMode2_5D);
	contextClass->addMethod(L"setLockedMode3D", &scriptSetLockedMode3D);
	contextClass->addMethod(L"switchAllOnOff", &GameContext::switchAllOnOff);
	contextClass->addMethod(L"getMinDistanceToActivePlayers", &GameContext::getMinDistanceToActivePlayers);
	contextClass->addMethod(L"transport", &GameContext::transport);
	contextClass->addMethod(L"getEnablePlayerInput", &GameContext::getEnablePlayerInput);
	contextClass->addMethod(L"setEnablePlayerInput", &GameContext::setEnablePlayerInput);
	contextClass->addMethod(L"addToSoundGroup", &scriptAddToSoundGroup);
	contextClass->addMethod(L"removeFromSoundGroup", &GameContext::removeFromSoundGroup);
	contextClass->addMethod(L"rewardAchievement", &GameContext::rewardAchievement);
	contextClass->addMethod(L"withdrawAchievement", &GameContext::withdrawAchievement);
	contextClass->addMethod(L"setGlobalTempVolume", &GameContext::setGlobalTempVolume);
	contextClass->addMethod(L"increaseStatFireStart", &GameContext::increaseStatFireStart);
	contextClass->addMethod(L"increaseStatBlocksBroken", &GameContext::increaseStatBlocksBroken);
	// The class is handed over after its whole method table has been filled.
	scriptManager->registerClass(contextClass);
}

}
