/*
 * Serializes the spatial base and then the guid, passing the narrower SpatialEntityData type along
 * with it; a failing base leaves the guid untouched.
 */
#include "Core/Serialization/ISerializer.h"
#include "World/Entity/ExternalSpatialEntityData.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.world.ExternalSpatialEntityData", 0, ExternalSpatialEntityData, SpatialEntityData)

bool ExternalSpatialEntityData::serialize(ISerializer& serializer)
{
	if (!SpatialEntityData::serialize(serializer))
		return false;
	return serializer >> Member<Guid>(L"guid", m_guid, &SpatialEntityData::getClassTypeInfo());
}

}
