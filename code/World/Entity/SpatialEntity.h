#pragma once

#include "Core/Math/Aabb.h"
#include "Core/Math/Transform.h"
#include "World/Entity/Entity.h"

namespace korvane::world
{

//! An entity placed by a transform, with bounds for renderers and culling.
class SpatialEntity : public Entity
{
	KORVANE_RTTI_CLASS;

public:
	virtual void setTransform(const Transform& transform);

	//! Writes the placement and answers true; the base has none and leaves the output untouched.
	virtual bool getTransform(Transform& outTransform) const;

	//! Bounds in the entity's own space.
	virtual Aabb getBoundingBox() const = 0;

	//! Bounds in the parent's space; the empty box stays empty.
	virtual Aabb getWorldBoundingBox() const;
};

}
