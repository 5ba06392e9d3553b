/*
 * Serializes a box shape: the base's transform and group first, then the extent, stopping if the
 * base fails.
 */
#include "Core/Serialization/ISerializer.h"
#include "Physics/Desc/BoxShapeDesc.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.physics.BoxShapeDesc", 1, BoxShapeDesc, ShapeDesc)

bool BoxShapeDesc::serialize(ISerializer& serializer)
{
	if (!ShapeDesc::serialize(serializer))
		return false;
	return serializer >> Member<Vector4>(L"extent", m_extent);
}

}
