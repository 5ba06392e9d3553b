/*
 * Implements an entity that only stores a placement and hands it back; updates do nothing.
 */
#include "World/Entity/NullEntity.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.NullEntity", NullEntity, SpatialEntity)

void NullEntity::update(const EntityUpdate*)
{
}

void NullEntity::setTransform(const Transform& transform)
{
	m_transform = transform;
}

// True tells callers such as getWorldBoundingBox to use the stored placement.
bool NullEntity::getTransform(Transform& outTransform) const
{
	outTransform = m_transform;
	return true;
}

Aabb NullEntity::getBoundingBox() const
{
	return Aabb(Vector4::zero(), Vector4::zero());
}

}
