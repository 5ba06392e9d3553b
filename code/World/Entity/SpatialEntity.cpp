/*
 * Supplies the defaults for entities without a placement and derives the outer bounds from the
 * virtual getBoundingBox and getTransform.
 */
#include "World/Entity/SpatialEntity.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.SpatialEntity", SpatialEntity, Entity)

void SpatialEntity::setTransform(const Transform&)
{
}

bool SpatialEntity::getTransform(Transform&) const
{
	return false;
}

Aabb SpatialEntity::getWorldBoundingBox() const
{
	const Aabb box = getBoundingBox();
	if (box.empty())
		return Aabb();
	Transform transform = Transform::identity();
	// Without a placement, the entity's own space already counts as the parent's.
	if (getTransform(transform))
		return box.transform(transform);
	return box;
}

}
