#pragma once

#include "Animation/Path/TimeMode.h"
#include "Core/Math/Transform.h"
#include "Core/Math/TransformPath.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::animation
{

/*! Carries another spatial entity along a key-framed path: each update advances the time by the
 * time mode, places the inner entity at the path entity's own transform composed with the path's
 * frame, and updates the inner entity. Destroying the path entity destroys the inner one.
 */
class PathEntity : public world::SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	PathEntity(const Transform& transform, const TransformPath& path, TimeMode timeMode, world::SpatialEntity* entity);

	void destroy() override;

	void update(const world::EntityUpdate* update) override;

	void setTransform(const Transform& transform) override;

	bool getTransform(Transform& outTransform) const override;

	//! The inner entity's box; empty without one.
	Aabb getBoundingBox() const override;

	world::SpatialEntity* getEntity() const { return m_entity; }

	const TransformPath& getPath() const { return m_path; }

	TimeMode getTimeMode() const { return m_timeMode; }

	float getTime() const { return m_time; }

	float getTimeDirection() const { return m_timeDirection; }

private:
	Transform m_transform;
	TransformPath m_path;
	TimeMode m_timeMode;
	Ref<world::SpatialEntity> m_entity;
	float m_timeDirection = 1.0f;
	float m_time = 0.0f;
};

}
