/*
 * Serializes the base name first and then the array of child descriptions; if the base fails, the
 * children are left untouched.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/RefArrayMember.h"
#include "World/Entity/GroupEntityData.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.world.GroupEntityData", 0, GroupEntityData, EntityData)

bool GroupEntityData::serialize(ISerializer& serializer)
{
	if (!EntityData::serialize(serializer))
		return false;
	return serializer >> RefArrayMember<EntityData>(L"entityData", m_entityData);
}

}
