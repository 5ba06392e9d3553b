#pragma once

#include <cstdint>
#include "Core/Math/Quaternion.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"
#include "Shared/Entity/GameEntity.h"

namespace korvane::physics
{
class Body;
}

namespace game
{

class PlayerEntity;

/*! One placed block: a static body the ball rolls on, its visual, its script and its kind.
 * What the ball and its controllers ask of a block is here: its placement, whether it can be
 * entered, its distance test and the player-land event.
 */
class VoxaEntity : public GameEntity
{
	KORVANE_RTTI_CLASS;

public:
	//! Block kinds as stored.
	enum VoxaType : int32_t
	{
		VeNormal = 0,
		VeBrokenBlock = 1,
		VeIceBlock = 2,
		VeFireBlock = 3,
		VeHiddenBlock = 4,
		VeReversedHiddenBlock = 5,
		VeJumpBlock = 6,
		VeGhostBlock = 7,
		VeSpikeBlock = 8,
		VeTransporterBlock = 9,
		VeSinkBlock = 10
	};

	//! The body's user object becomes the block; the ugly visual may be null.
	VoxaEntity(const korvane::resource::ResourceRef<korvane::script::IScriptContext>& script, GameEntityResources* resources, korvane::physics::Body* body,
		korvane::world::SpatialEntity* prettyVisual, korvane::world::SpatialEntity* uglyVisual, bool randomFlipable, float tiltFactor, int32_t voxaType);

	~VoxaEntity() override;

	//! Destroys the body and the visuals, then the game entity's part.
	void destroy() override;

	void update(const korvane::world::EntityUpdate* update) override;

	//! Places the body and the visuals.
	void setTransform(const korvane::Transform& transform) override;

	bool getTransform(korvane::Transform& outTransform) const override;

	korvane::Aabb getBoundingBox() const override;

	void render(korvane::world::WorldContext* worldContext, korvane::world::WorldRenderView* worldRenderView) override;

	//! Can be entered again, with its body in the simulation.
	void reset() override;

	//! Whether the point lies within the radius (first component) of the block's box.
	bool isWithinDistance(const korvane::Vector4& point, const korvane::Vector4& radius) const;

	//! eventPlayerLand(block, context, player) when the block's script is ready.
	void firePlayerLandEvent(GameContext* context, PlayerEntity* player);

	korvane::physics::Body* getBody() const { return m_body; }

	bool getAllowedToEnterFlag() const { return m_allowedToEnter; }

	void setAllowedToEnter(bool allowedToEnter) { m_allowedToEnter = allowedToEnter; }

	//! A body and the flag set.
	bool allowedToEnter() const { return m_body && m_allowedToEnter; }

	int32_t getVoxaType() const { return m_voxaType; }

	const korvane::Vector4& getTranslation() const { return m_translation; }

	const korvane::Quaternion& getRotation() const { return m_rotation; }

	//! Offset of the pretty visual from the block (its random tilt).
	void setLocalVisualTransform(const korvane::Transform& transform) { m_localVisualTransform = transform; }

	const korvane::Transform& getLocalVisualTransform() const { return m_localVisualTransform; }

	bool isRandomFlipable() const { return m_randomFlipable; }

	float getTiltFactor() const { return m_tiltFactor; }

private:
	korvane::Ref<korvane::physics::Body> m_body;
	korvane::Ref<korvane::world::SpatialEntity> m_prettyVisual;
	korvane::Ref<korvane::world::SpatialEntity> m_uglyVisual;
	korvane::Vector4 m_translation;
	korvane::Quaternion m_rotation;
	korvane::Transform m_localVisualTransform;
	bool m_allowedToEnter = true;
	bool m_randomFlipable = false;
	float m_tiltFactor = 1.0f;
	int32_t m_voxaType = VeNormal;
};

}
