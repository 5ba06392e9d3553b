/*
 * Serializes the side length alone; its range is not checked here but in the mask factory, before
 * allocation.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Weather/CloudMaskResource.h"

namespace korvane::terrain
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.terrain.CloudMaskResource", 0, CloudMaskResource, ISerializable)

bool CloudMaskResource::serialize(ISerializer& serializer)
{
	return serializer >> Member<int32_t>(L"size", m_size);
}

}
