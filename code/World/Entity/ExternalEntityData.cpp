/*
 * Serializes the base fields and then the guid, passing the EntityData type along with it; a
 * failing base leaves the guid untouched.
 */
#include "Core/Serialization/ISerializer.h"
#include "World/Entity/ExternalEntityData.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.world.ExternalEntityData", 0, ExternalEntityData, EntityData)

bool ExternalEntityData::serialize(ISerializer& serializer)
{
	if (!EntityData::serialize(serializer))
		return false;
	return serializer >> Member<Guid>(L"guid", m_guid, &EntityData::getClassTypeInfo());
}

}
