/*
 * Reads and writes the description of a path entity and builds the entity from it. The base
 * class's fields come first, then the path, the time mode and the inner description, and the first
 * failure ends the sequence. Building goes through the given builder for the inner entity and then
 * wraps the result.
 */
#include "Animation/Path/PathEntity.h"
#include "Animation/Path/PathEntityData.h"
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/ValueObjectMember.h"
#include "World/Entity/IEntityBuilder.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::animation
{
namespace
{

// Maps stored names to time modes; the entry with a null name ends the table.
const EnumMember<TimeMode>::Key c_timeModeKeys[] =
{
	{ L"TmManual", TmManual },
	{ L"TmOnce", TmOnce },
	{ L"TmLoop", TmLoop },
	{ L"TmPingPong", TmPingPong },
	{ nullptr, TmManual }
};

}

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.animation.PathEntityData", 0, PathEntityData, world::SpatialEntityData)

bool PathEntityData::serialize(ISerializer& serializer)
{
	if (!world::SpatialEntityData::serialize(serializer))
		return false;
	if (!(serializer >> ValueObjectMember<TransformPath>(L"path", m_path)))
		return false;
	if (!(serializer >> EnumMember<TimeMode>(L"timeMode", m_timeMode, c_timeModeKeys)))
		return false;
	return serializer >> ObjectRefMember<world::SpatialEntityData>(L"entityData", m_entityData);
}

Ref<PathEntity> PathEntityData::createEntity(world::IEntityBuilder* builder) const
{
	Ref<world::SpatialEntity> entity;
	// Without a builder or an inner description the entity stays null, which the path entity
	// accepts: its update then returns at once.
	if (builder && m_entityData)
		entity = checkedCast<world::SpatialEntity>(builder->create(m_entityData));
	return new PathEntity(getTransform(), m_path, m_timeMode, entity);
}

}
