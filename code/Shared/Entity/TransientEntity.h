#pragma once

#include "Core/Ref.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::world
{
class GroupEntity;
}

namespace game
{

/*! Gives a spatial entity a limited lifetime: forwards updates, placement and bounds to it and
 * takes itself out of its group once the time is up.
 */
class TransientEntity : public korvane::world::SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	TransientEntity(korvane::world::GroupEntity* group, korvane::world::SpatialEntity* entity, float lifetime);

	~TransientEntity() override;

	//! The wrapped entity is updated also in the step in which the lifetime ends.
	void update(const korvane::world::EntityUpdate* update) override;

	void setTransform(const korvane::Transform& transform) override;

	bool getTransform(korvane::Transform& outTransform) const override;

	korvane::Aabb getBoundingBox() const override;

	korvane::world::SpatialEntity* getEntity() const { return m_entity; }

	float getLifetime() const { return m_lifetime; }

private:
	korvane::Ref<korvane::world::GroupEntity> m_group;
	korvane::Ref<korvane::world::SpatialEntity> m_entity;
	float m_lifetime;
};

}
