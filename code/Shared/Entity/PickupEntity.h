#pragma once

#include <cstdint>
#include "Core/Math/Quaternion.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"
#include "Shared/Entity/AppearanceValue.h"
#include "Shared/Entity/GameEntity.h"

namespace game
{

/*! What stands on or hangs under a block: a gate, button, flower or transporter. It has no body;
 * the game state tests whether the ball touches it and reports touches as collision events, and
 * the first touch while it is not picked sends its script "eventPick". A picked pickup is neither
 * drawn nor animated.
 */
class PickupEntity : public GameEntity
{
	KORVANE_RTTI_CLASS;

public:
	//! Pickup kinds as stored.
	enum PickupType : int32_t
	{
		PeGate = 0,
		PeButton = 1,
		PeSunflower = 2,
		PeMoneyflower = 3,
		PeTransporter = 4
	};

	//! Either visual may be null; both are placed at the transform.
	PickupEntity(const korvane::resource::ResourceRef<korvane::script::IScriptContext>& script, GameEntityResources* resources,
		const korvane::Transform& transform, korvane::world::SpatialEntity* highresVisual, korvane::world::SpatialEntity* pixelatedVisual,
		const korvane::Vector4& collisionBoxMin, const korvane::Vector4& collisionBoxMax, int32_t pickupType);

	~PickupEntity() override;

	void destroy() override;

	void update(const korvane::world::EntityUpdate* update) override;

	//! Places both visuals where the pickup stands.
	void setTransform(const korvane::Transform& transform) override;

	bool getTransform(korvane::Transform& outTransform) const override;

	//! The union of the visuals' boxes.
	korvane::Aabb getBoundingBox() const override;

	void render(korvane::world::WorldContext* worldContext, korvane::world::WorldRenderView* worldRenderView) override;

	//! Not picked any more.
	void reset() override;

	void updateTriggers(GameContext* context, korvane::world::Entity* other) override;

	//! The game entity's handling, then "eventPick" while not picked.
	void eventCollideEnter(GameContext* context, korvane::world::Entity* other) override;

	//! The game entity's, then a pick a spent frame refused: a pickup the ball rolled through is still taken.
	void deliverWaitingEvents(GameContext* context) override;

	//! The pixelated visual while the appearance is at least 0.5 and there is one, else the normal one.
	virtual korvane::world::SpatialEntity* getCurrentVisual() const;

	//! Whether the point lies within the radius (first component) of the collision box.
	bool isWithinDistance(const korvane::Vector4& point, const korvane::Vector4& radius) const;

	void setAppearance(float time, float value) { m_appearance.set(value, time); }

	float getAppearance() const { return m_appearance.get(); }

	void setPicked(bool picked) { m_picked = picked; }

	bool isPicked() const { return m_picked; }

	int32_t getPickupType() const { return m_pickupType; }

	//! The level's stars; a gate shows its first part only while there are none.
	void setStars(int32_t stars) { m_stars = stars; }

	int32_t getStars() const { return m_stars; }

	korvane::world::SpatialEntity* getHighresVisual() const { return m_highresVisual; }

	korvane::world::SpatialEntity* getPixelatedVisual() const { return m_pixelatedVisual; }

private:
	void pick(GameContext* context, korvane::world::Entity* other);

	korvane::Vector4 m_translation;
	korvane::Quaternion m_rotation;
	korvane::Vector4 m_collisionBoxMin;
	korvane::Vector4 m_collisionBoxMax;
	korvane::Ref<korvane::world::SpatialEntity> m_highresVisual;
	korvane::Ref<korvane::world::SpatialEntity> m_pixelatedVisual;
	int32_t m_pickupType;
	bool m_picked = false;
	//! Who touched the pickup in a frame whose script time refused its pick.
	korvane::Ref<korvane::world::Entity> m_pickWaiting;
	AppearanceValue m_appearance;
	int32_t m_stars = 1;
};

//! Registers "game.PickupEntity" on "game.GameEntity".
void registerPickupEntityClass(korvane::script::IScriptManager* scriptManager);

}
