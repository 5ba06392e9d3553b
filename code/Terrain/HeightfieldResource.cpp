/*
 * Passes the grid size, world box and patch layout through the serializer by name, stopping at the
 * first that fails; the values are not range-checked here.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Terrain/HeightfieldResource.h"

namespace korvane::terrain
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.terrain.HeightfieldResource", 0, HeightfieldResource, ISerializable)

bool HeightfieldResource::serialize(ISerializer& serializer)
{
	return serializer >> Member<uint32_t>(L"size", m_size) &&
		serializer >> Member<Vector4>(L"worldExtent", m_worldExtent) &&
		serializer >> Member<uint32_t>(L"patchDim", m_patchDim) &&
		serializer >> Member<uint32_t>(L"detailSkip", m_detailSkip);
}

}
