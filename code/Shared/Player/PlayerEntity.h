#pragma once

#include "Core/Math/Transform.h"
#include "Core/Ref.h"
#include "Mesh/IMeshParameterCallback.h"
#include "Shared/Entity/GameEntity.h"

namespace korvane::mesh
{
class BlendMeshEntity;
class MeshEntity;
}

namespace korvane::physics
{
class CollisionListener;
class DynamicBody;
struct CollisionInfo;
}

namespace game
{

class MoveController;
class MovementState;
class TrailEntity;
class VoxaEntity;

/*! The ball: the player's and, with the same class, every ghost's. Bundles the ball's sphere
 * body, its visuals (the ball, the visual shown while it dies, the effects that follow it, its
 * trail), the movement controller the game context gives it, and the ball's own script events
 * eventSpawn, eventJump and eventLand.
 *
 * Every use of the body is guarded: a ball without one keeps its place from its movement state.
 */
class PlayerEntity : public GameEntity
{
	KORVANE_RTTI_CLASS;

public:
	/*! Enables the body, hooks the ball's collision callback to it and places everything at the
	 * spawn transform. The effects may be null, and so may the trail and the death visual.
	 */
	PlayerEntity(const korvane::resource::ResourceRef<korvane::script::IScriptContext>& script, GameEntityResources* resources,
		korvane::mesh::MeshEntity* character, korvane::physics::DynamicBody* body, korvane::world::SpatialEntity* moveEffect,
		korvane::world::SpatialEntity* spawnEffect, TrailEntity* moveTrail, korvane::mesh::BlendMeshEntity* deathEntity,
		const korvane::Transform& spawnTransform, float radius);

	~PlayerEntity() override;

	void destroy() override;

	void update(const korvane::world::EntityUpdate* update) override;

	//! Places the body, the visuals and the trail; the ball's look follows the movement state.
	void setTransform(const korvane::Transform& transform) override;

	bool getTransform(korvane::Transform& outTransform) const override;

	//! The ball's visual's box; empty without one.
	korvane::Aabb getBoundingBox() const override;

	//! One main visual (spawn effect, death visual or ball), then the move effect and the trail.
	void render(korvane::world::WorldContext* worldContext, korvane::world::WorldRenderView* worldRenderView) override;

	//! Back to the spawn point at rest.
	void reset() override;

	//! eventSpawn(player, context) when the script is ready.
	virtual void eventSpawn(GameContext* context);

	virtual void setSpawnTransform(const korvane::Transform& transform);

	virtual bool getSpawnTransform(korvane::Transform& outTransform) const;

	void setController(MoveController* controller);

	MoveController* getController() const { return m_controller; }

	//! The controller's movement state; null without a controller.
	MovementState* getMovementState() const;

	void setTransportTarget(korvane::world::SpatialEntity* target);

	//! An effect entity's own emission follows the flag too.
	void setSpawnEffectEnabled(bool enabled);

	bool isSpawnEffectEnabled() const { return m_spawnEffectEnabled; }

	//! eventJump after a jump, eventLand and the block's player-land event on landing.
	void fireJumpEvents(GameContext* context);

	//! A pending transport, then the controller's move and the ball's new placement.
	void updateTransport(GameContext* context, float deltaTime);

	//! The ball and the block it stands on list each other as collision partners.
	void setCurrentVoxaEntity(VoxaEntity* block);

	VoxaEntity* getCurrentVoxaEntity() const { return m_currentVoxa; }

	korvane::physics::DynamicBody* getBody() const { return m_body; }

	korvane::mesh::MeshEntity* getCharacter() const { return m_character; }

	TrailEntity* getMoveTrail() const { return m_moveTrail; }

	korvane::world::SpatialEntity* getMoveEffect() const { return m_moveEffect; }

	korvane::world::SpatialEntity* getSpawnEffect() const { return m_spawnEffect; }

	korvane::mesh::BlendMeshEntity* getDeathEntity() const { return m_deathEntity; }

	float getRadius() const { return m_radius; }

	void setTransparency(float transparency) { m_transparency = transparency; }

	float getTransparency() const { return m_transparency; }

	//! Starts the death visual.
	void setDeathEntity();

	bool isDying() const { return m_dying; }

	float getDeathTime() const { return m_deathTime; }

	void stopRollSound();

	bool isRolling() const { return m_rolling; }

	void setRolling(bool rolling) { m_rolling = rolling; }

	void setJumped(bool jumped) { m_jumped = jumped; }

	bool hasJumped() const { return m_jumped; }

	void requestRollSoundStart() { m_rollSoundStart = true; }

	void requestRollSoundStop() { m_rollSoundStop = true; }

	bool isRollSoundStartRequested() const { return m_rollSoundStart; }

	bool isRollSoundStopRequested() const { return m_rollSoundStop; }

	//! The player step's once-per-contact latch for side hits.
	bool getSideContact() const { return m_sideContact; }

	void setSideContact(bool sideContact) { m_sideContact = sideContact; }

	static constexpr float DeathDuration = 0.5f;

private:
	//! Gives the ball's "Body" part its stripe frame and transparency each time it is drawn.
	class AppearanceCallback : public korvane::mesh::IMeshParameterCallback
	{
	public:
		explicit AppearanceCallback(PlayerEntity* player) : m_player(player) {}

		void setParameters(korvane::render::ProgramParameters* programParameters) override;

	private:
		PlayerEntity* m_player;
	};

	AppearanceCallback m_appearanceCallback;
	korvane::Ref<korvane::physics::DynamicBody> m_body;
	korvane::Ref<korvane::mesh::MeshEntity> m_character;
	korvane::Ref<korvane::world::SpatialEntity> m_moveEffect;
	korvane::Ref<korvane::world::SpatialEntity> m_spawnEffect;
	korvane::Ref<TrailEntity> m_moveTrail;
	korvane::Ref<korvane::mesh::BlendMeshEntity> m_deathEntity;
	korvane::Ref<MoveController> m_controller;
	korvane::Ref<korvane::physics::CollisionListener> m_collisionListener;
	korvane::Transform m_transform;
	korvane::Transform m_spawnTransform;
	float m_radius;
	float m_transparency = 0.0f;
	bool m_spawnEffectEnabled = false;
	bool m_wasOnGround = false;
	bool m_jumped = false;
	bool m_rollSoundStart = false;
	bool m_rollSoundStop = false;
	korvane::Ref<VoxaEntity> m_currentVoxa;
	korvane::Ref<korvane::world::SpatialEntity> m_transportTarget;
	bool m_rolling = false;
	bool m_dying = false;
	bool m_sideContact = false;
	float m_deathTime = 0.0f;

	//! Blocks the ball touches in a physics step go to the physics controller.
	void collisionCallback(const korvane::physics::CollisionInfo& collisionInfo);

	//! The "Transport" effect flies from the ball to the target, when the ball has one.
	void spawnTransportEffect(GameContext* context, const korvane::Vector4& to);

	//! Calls a ball event as a global function with the ball and the context.
	void callPlayerEvent(const std::wstring& name, GameContext* context);
};

//! Registers "game.PlayerEntity"; the game entity's methods reach it through the script chain.
void registerPlayerEntityClass(korvane::script::IScriptManager* scriptManager);

}
