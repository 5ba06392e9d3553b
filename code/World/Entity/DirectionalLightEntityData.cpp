/*
 * Serializes the spatial base first and then the three colours in a fixed order. Only a failing
 * base makes the call fail, and in that case no colour is touched.
 */
#include "Core/Serialization/ISerializer.h"
#include "World/Entity/DirectionalLightEntityData.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.world.DirectionalLightEntityData", 0, DirectionalLightEntityData, SpatialEntityData)

bool DirectionalLightEntityData::serialize(ISerializer& serializer)
{
	if (!SpatialEntityData::serialize(serializer))
		return false;
	// Stored lights have always been accepted whatever their colours report.
	serializer >> Member<Vector4>(L"sunColor", m_sunColor);
	serializer >> Member<Vector4>(L"baseColor", m_baseColor);
	serializer >> Member<Vector4>(L"shadowColor", m_shadowColor);
	return true;
}

}
