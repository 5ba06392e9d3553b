/*
 * Serializes a spatial group's child descriptions after its own placement, and moves those
 * children whenever the group is placed. As with the entity, child transforms share the group's
 * space.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/RefArrayMember.h"
#include "World/Entity/SpatialGroupEntityData.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.world.SpatialGroupEntityData", 0, SpatialGroupEntityData, SpatialEntityData)

bool SpatialGroupEntityData::serialize(ISerializer& serializer)
{
	if (!SpatialEntityData::serialize(serializer))
		return false;
	return serializer >> RefArrayMember<SpatialEntityData>(L"entityData", m_entityData);
}

void SpatialGroupEntityData::setTransform(const Transform& transform)
{
	// Data may hold a group inside itself; such a group is moved once.
	if (m_moving)
		return;
	m_moving = true;
	// The old placement must be inverted before it is overwritten: with the group going from x =
	// 10 to x = 15, a child at 11 ends at 16.
	const Transform inverseOld = m_transform.inverse();
	for (SpatialEntityData* child : m_entityData)
	{
		if (child)
			child->setTransform(transform * inverseOld * child->getTransform());
	}
	m_transform = transform;
	m_moving = false;
}

}
