/*
 * Serializes the size and then the extent, stopping at the first failure; the height samples are
 * not among its members.
 */
#include "Core/Serialization/ISerializer.h"
#include "Physics/Resources/HeightfieldResource.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.physics.HeightfieldResource", 0, HeightfieldResource, ISerializable)

bool HeightfieldResource::serialize(ISerializer& serializer)
{
	if (!(serializer >> Member<uint32_t>(L"size", m_size)))
		return false;
	return serializer >> Member<Vector4>(L"worldExtent", m_worldExtent);
}

}
