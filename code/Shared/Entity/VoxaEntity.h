#pragma once

#include <cstdint>
#include "Core/Math/Quaternion.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"
#include "Shared/Entity/AppearanceValue.h"
#include "Shared/Entity/GameEntity.h"

namespace korvane::physics
{
class Body;
}

namespace game
{

class PlayerEntity;

/*! One placed block: a static body the ball rolls on, a normal (pretty) and a pixelated (ugly)
 * visual between which the level's pixelation switches, its script, its switched-on state and
 * its kind, which selects the few native behaviours of jump, ghost and spike blocks.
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

	//! The box of the visual shown now.
	korvane::Aabb getBoundingBox() const override;

	//! The visual shown now, with the parts the kind and the switch select.
	void render(korvane::world::WorldContext* worldContext, korvane::world::WorldRenderView* worldRenderView) override;

	//! Can be entered again, with its body in the simulation.
	void reset() override;

	//! Whether the point lies within the radius (first component) of the block's box.
	bool isWithinDistance(const korvane::Vector4& point, const korvane::Vector4& radius) const;

	//! eventPlayerLand(block, context, player) when the block's script is ready.
	void firePlayerLandEvent(GameContext* context, PlayerEntity* player);

	korvane::physics::Body* getBody() const { return m_body; }

	//! The ugly visual while the appearance is at least 0.5 and there is one, else the pretty one.
	korvane::world::SpatialEntity* getCurrentVisual() const;

	korvane::world::SpatialEntity* getPrettyVisual() const { return m_prettyVisual; }

	korvane::world::SpatialEntity* getUglyVisual() const { return m_uglyVisual; }

	//! Moves the look toward the value (0 normal, 1 pixelated) over the time in seconds.
	void setAppearance(float value, float time) { m_appearance.set(value, time); }

	float getAppearance() const { return m_appearance.get(); }

	void setAlternativeBlend(float value, float time) { m_alternativeBlend.set(value, time); }

	float getAlternativeBlend() const { return m_alternativeBlend.get(); }

	//! Takes the body out of the simulation, when there is one.
	void disablePhysicsBody();

	void enablePhysicsBody();

	//! Stops or starts the emission of the effects placed directly in a visual group.
	void setFxEnable(bool enable);

	//! Whether the player stands on the side of the block its up axis points to; false for anything else.
	bool isOnUpSide(korvane::world::Entity* entity) const;

	void setPixelated(bool pixelated) { m_pixelated = pixelated; }

	bool isPixelated() const { return m_pixelated; }

	float getTimeOffset() const { return m_timeOffset; }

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
	AppearanceValue m_appearance;
	AppearanceValue m_alternativeBlend;
	bool m_pixelated = false;
	bool m_randomFlipable = false;
	float m_tiltFactor = 1.0f;
	int32_t m_voxaType = VeNormal;
	float m_timeOffset = 0.0f;
};

//! Registers "game.VoxaEntity" on "game.GameEntity".
void registerVoxaEntityClass(korvane::script::IScriptManager* scriptManager);

}
