/*
 * Stores the placement shared by spatial descriptions and serializes it after the base data. A
 * failure in either part is reported to the caller.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/TransformMember.h"
#include "World/Entity/SpatialEntityData.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.world.SpatialEntityData", 0, SpatialEntityData, EntityData)

bool SpatialEntityData::serialize(ISerializer& serializer)
{
	if (!EntityData::serialize(serializer))
		return false;
	return serializer >> TransformMember(L"transform", m_transform);
}

// Only this description changes; the group description overrides it to move its children too.
void SpatialEntityData::setTransform(const Transform& transform)
{
	m_transform = transform;
}

const Transform& SpatialEntityData::getTransform() const
{
	return m_transform;
}

}
