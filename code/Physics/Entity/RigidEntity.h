#pragma once

#include "Core/Ref.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::physics
{

class Body;

/*! A body with an optional child entity that follows it: at every update the child is moved to
 * the body's transform, then updated. The entity owns both and destroys them when destroyed.
 */
class RigidEntity : public world::SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	RigidEntity(Body* body, world::SpatialEntity* entity);

	~RigidEntity() override;

	void destroy() override;

	void update(const world::EntityUpdate* update) override;

	void setTransform(const Transform& transform) override;

	bool getTransform(Transform& outTransform) const override;

	Aabb getBoundingBox() const override;

	const Ref<Body>& getBody() const { return m_body; }

	const Ref<world::SpatialEntity>& getEntity() const { return m_entity; }

private:
	Ref<Body> m_body;
	Ref<world::SpatialEntity> m_entity;
};

}
