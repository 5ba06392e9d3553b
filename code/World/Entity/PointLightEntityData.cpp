/*
 * Reads or writes a point light's description, the base class's placement first and then the
 * light's own values in a fixed order.
 */
#include "Core/Serialization/ISerializer.h"
#include "World/Entity/PointLightEntityData.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.world.PointLightEntityData", 1, PointLightEntityData, SpatialEntityData)

bool PointLightEntityData::serialize(ISerializer& serializer)
{
	if (!SpatialEntityData::serialize(serializer))
		return false;
	// Stored lights have always been accepted whatever their own members report.
	serializer >> Member<Vector4>(L"sunColor", m_sunColor);
	serializer >> Member<Vector4>(L"baseColor", m_baseColor);
	serializer >> Member<Vector4>(L"shadowColor", m_shadowColor);
	serializer >> Member<float>(L"range", m_range);
	// Data below version 1 has no such member, so m_randomFlicker keeps the value it already had.
	if (serializer.getVersion() >= 1)
		serializer >> Member<float>(L"randomFlicker", m_randomFlicker, 0.0f, 1.0f);
	return true;
}

}
