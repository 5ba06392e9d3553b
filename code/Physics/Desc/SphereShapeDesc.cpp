/*
 * Serializes a sphere shape: base settings first, then a radius bounded below by zero. Failure of
 * either fails the whole.
 */
#include "Core/Serialization/ISerializer.h"
#include "Physics/Desc/SphereShapeDesc.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.physics.SphereShapeDesc", 1, SphereShapeDesc, ShapeDesc)

bool SphereShapeDesc::serialize(ISerializer& serializer)
{
	if (!ShapeDesc::serialize(serializer))
		return false;
	return serializer >> Member<float>(L"radius", m_radius, 0.0f, Member<float>::MaxLimit);
}

}
