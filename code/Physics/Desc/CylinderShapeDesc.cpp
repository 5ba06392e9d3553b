/*
 * Serializes a cylinder shape after its base settings, which must succeed first.
 */
#include "Core/Serialization/ISerializer.h"
#include "Physics/Desc/CylinderShapeDesc.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.physics.CylinderShapeDesc", 1, CylinderShapeDesc, ShapeDesc)

bool CylinderShapeDesc::serialize(ISerializer& serializer)
{
	if (!ShapeDesc::serialize(serializer))
		return false;
	// Zero is the lower bound for both sizes; what these two members report does not change the
	// result.
	serializer >> Member<float>(L"radius", m_radius, 0.0f, Member<float>::MaxLimit);
	serializer >> Member<float>(L"length", m_length, 0.0f, Member<float>::MaxLimit);
	return true;
}

}
