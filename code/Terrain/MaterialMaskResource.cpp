/*
 * Serializes the mask's side length alone; the limit on it is applied by the factory, not here.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Terrain/MaterialMaskResource.h"

namespace korvane::terrain
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.terrain.MaterialMaskResource", 0, MaterialMaskResource, ISerializable)

bool MaterialMaskResource::serialize(ISerializer& serializer)
{
	return serializer >> Member<uint32_t>(L"size", m_size);
}

}
