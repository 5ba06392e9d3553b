#pragma once

#include "World/Entity/SpatialEntity.h"

namespace korvane::world
{

//! A placement without content: cameras and markers that game code looks up by name.
class NullEntity : public SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	explicit NullEntity(const Transform& transform) : m_transform(transform) {}

	void update(const EntityUpdate* update) override;

	void setTransform(const Transform& transform) override;

	bool getTransform(Transform& outTransform) const override;

	//! A point at the origin, not the empty box.
	Aabb getBoundingBox() const override;

private:
	Transform m_transform;
};

}
