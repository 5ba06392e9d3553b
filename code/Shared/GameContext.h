#pragma once

#include <cstdint>
#include <string>
#include "Core/Guid.h"
#include "Core/Math/Vector4.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::physics
{
class PhysicsManager;
}

namespace korvane::script
{
class IScriptManager;
}

namespace korvane::sound
{
class SoundSystem;
class SurroundEnvironment;
}

namespace korvane::world
{
class Entity;
class GroupEntity;
class IEntityManager;
class LayerEntity;
}

namespace palisar
{
class IEnvironment;
}

namespace game
{

class GameEntity;
class GameEnvironment;
class LevelEntity;
class Parameters;
class MovementStateStorage;
class PlayerCamera;
class PlayerEntity;
class SoundGroup;

/*! What a running level's scripts and the game's native code share: the environments, the named
 * parameters, the scene's entities and root group, the level with its player, the layers, the
 * camera, the sound groups, the ghosts and the recording, and the switches scripts set (camera
 * lock, player input, pending event, temporary volume). Every script event of a game entity
 * receives it as its first argument after self.
 */
class GameContext : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	/*! A running level's context: the player comes from the level entity; the layers are the
	 * scene's layer entities. Gravity starts as 10 units/s² along -Y and is handed to the physics
	 * manager.
	 */
	GameContext(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment, Parameters* parameters,
		korvane::world::IEntityManager* entityManager, korvane::world::GroupEntity* rootGroup, LevelEntity* levelEntity, const korvane::Guid& levelGuid,
		const korvane::RefArray<korvane::world::LayerEntity>& layers);

	~GameContext() override;

	//! Releases everything held.
	void destroy();

	palisar::IEnvironment* getEnvironment() const { return m_environment; }

	GameEnvironment* getGameEnvironment() const { return m_gameEnvironment; }

	//! Where spawned transient entities go.
	korvane::world::GroupEntity* getRootGroup() const { return m_rootGroup; }

	//! The environment's physics manager, or null.
	korvane::physics::PhysicsManager* getPhysicsManager() const;

	PlayerEntity* getPlayer() const { return m_player; }

	void setPlayer(PlayerEntity* player);

	/*! A fresh recording, input state and physics controller for the player, which is reset and
	 * placed BallStartHeight above its spawn point; down follows the spawn orientation.
	 */
	void createPlayer();

	MovementStateStorage* getMovementRecording() const { return m_movementRecording; }

	//! Gravity becomes 10 times the direction, here and in the physics manager.
	void setGravityDirection(const korvane::Vector4& direction);

	const korvane::Vector4& getGravity() const { return m_gravity; }

	//! 0 three-dimensional, 1 two-and-a-half-dimensional, 2 two-dimensional.
	int32_t getCameraLockMode() const { return m_cameraLockMode; }

	void setCameraLockMode(int32_t cameraLockMode) { m_cameraLockMode = cameraLockMode; }

	bool getEnablePlayerInput() const { return m_playerInputEnabled; }

	void setEnablePlayerInput(bool enable) { m_playerInputEnabled = enable; }

	float getTemporaryVolumeFactor() const { return m_temporaryVolumeFactor; }

	//! The factor applies while the time is above 0.
	float getTemporaryVolumeTime() const { return m_temporaryVolumeTime; }

	void setGlobalTempVolume(float factor, float time, float fadeTime);

	//! How long a fade to the wanted volume takes.
	float getTemporaryVolumeFadeTime() const { return m_temporaryVolumeFadeTime; }

	//! The audio server's sound system, or null when sound is off.
	korvane::sound::SoundSystem* getSoundSystem() const;

	korvane::sound::SurroundEnvironment* getSurroundEnvironment() const;

	//! The saved sound-effects volume; 1 without a save game.
	float getSoundFxVolume() const;

	//! The next reserved channel index for a sound group or the rolling sound; counts up from 5.
	int32_t takeSoundChannelIndex() { return m_nextSoundGroupId++; }

	void setPlayerCamera(PlayerCamera* playerCamera);

	PlayerCamera* getPlayerCamera() const { return m_playerCamera; }

	/*! Appends the game entities of the level: the level entity's blocks and pickups, those in
	 * every enabled layer, the player, then every ghost (null where a ghost is none).
	 */
	void getGameEntities(korvane::RefArray<GameEntity>& outEntities) const;

	Parameters* getParameters() const { return m_parameters; }

	korvane::world::IEntityManager* getEntityManager() const { return m_entityManager; }

	LevelEntity* getLevelEntity() const { return m_levelEntity; }

	const korvane::RefArray<korvane::world::LayerEntity>& getLayers() const { return m_layers; }

	//! The first layer of that name, or null.
	korvane::world::LayerEntity* getGamemodeEntity(const std::wstring& name) const;

	void setParameter(const std::wstring& name, int32_t value);

	//! 0 for a name never set.
	int32_t getParameter(const std::wstring& name) const;

	void addParameter(const std::wstring& name, int32_t value);

	//! Flips the switch of every block and pickup.
	void switchAllOnOff();

	//! Sends the player to the first transporter block it does not stand on; nothing when there is none.
	void transport(PlayerEntity* player);

	//! Gives the next ghost of the list the current recording to replay; nothing while no ghost is left.
	void createNewGhost();

	//! The smallest distance from the entity to the player and to each replaying ghost.
	float getMinDistanceToActivePlayers(korvane::world::Entity* entity) const;

	const korvane::RefArray<PlayerEntity>& getGhosts() const { return m_ghosts; }

	int32_t getActiveGhosts() const { return m_activeGhosts; }

	//! The game state fires the named event once the delay has run out.
	void freeze(float delay, const std::wstring& eventName);

	float getPendingEventDelay() const { return m_pendingEventDelay; }

	void setPendingEventDelay(float delay) { m_pendingEventDelay = delay; }

	const std::wstring& getPendingEventName() const { return m_pendingEventName; }

	/*! The entity's sound of that name joins the group playing it (made on first use with the
	 * next channel index); a block that must not be flipped is heard only from above.
	 */
	void addToSoundGroup(const std::wstring& soundName, korvane::world::Entity* entity);

	void removeFromSoundGroup(const std::wstring& soundName, korvane::world::Entity* entity);

	const korvane::RefArray<SoundGroup>& getSoundGroups() const { return m_soundGroups; }

	//! "Audio.Surround/MaxDistance": how far a sound group reaches.
	float getSurroundMaxDistance() const { return m_surroundMaxDistance; }

	//! An info line when the session accepts it, else an error line; a name of more than 256 characters is refused with a warning.
	void rewardAchievement(const std::wstring& achievementId);

	void withdrawAchievement(const std::wstring& achievementId);

	void increaseStatFireStart();

	void increaseStatBlocksBroken();

	void setLevelGuid(const korvane::Guid& levelGuid) { m_levelGuid = levelGuid; }

	const korvane::Guid& getLevelGuid() const { return m_levelGuid; }

	//! The level's theme index less one: -1 for a level of the first group.
	int32_t getCurrentThemeIndex() const;

	//! The saved score of the level; 0 without one.
	int32_t getCurrentLevelHighScore() const;

private:
	korvane::Ref<palisar::IEnvironment> m_environment;
	korvane::Ref<GameEnvironment> m_gameEnvironment;
	korvane::Ref<Parameters> m_parameters;
	korvane::Ref<korvane::world::IEntityManager> m_entityManager;
	korvane::Ref<LevelEntity> m_levelEntity;
	korvane::RefArray<korvane::world::LayerEntity> m_layers;
	korvane::Ref<korvane::world::GroupEntity> m_rootGroup;
	korvane::Ref<PlayerEntity> m_player;
	korvane::Vector4 m_gravity = korvane::Vector4(0.0f, -10.0f, 0.0f, 0.0f);
	int32_t m_cameraLockMode = 0;
	float m_temporaryVolumeFactor = 1.0f;
	float m_temporaryVolumeTime = 0.0f;
	float m_temporaryVolumeFadeTime = 0.0f;
	korvane::Ref<MovementStateStorage> m_movementRecording;
	bool m_playerInputEnabled = true;
	int32_t m_nextSoundGroupId = 5;
	korvane::Ref<PlayerCamera> m_playerCamera;
	korvane::RefArray<PlayerEntity> m_ghosts;
	int32_t m_activeGhosts = 0;
	korvane::RefArray<SoundGroup> m_soundGroups;
	float m_pendingEventDelay = 0.0f;
	std::wstring m_pendingEventName;
	float m_surroundMaxDistance = 10.0f;
	korvane::Guid m_levelGuid;
};

//! Registers "game.GameContext" with the methods level scripts call.
void registerGameContextClass(korvane::script::IScriptManager* scriptManager);

/*! Whether a script may keep what it names in native memory, which its memory limit does not count,
 * or hand it on: a name of at most maxName characters, while there is room. A refusal is a capped
 * warning that names the kind of entry and says what is kept (when `kept` is not empty).
 */
bool acceptScriptName(const wchar_t* kind, const std::wstring& name, size_t maxName, bool room, const std::wstring& kept);

}
