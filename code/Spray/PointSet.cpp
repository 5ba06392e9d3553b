/*
 * Serializes a point set as one array, limited to MaxPoints entries, in which a point is its
 * position, normal and colour; the && chains stop at the first member that fails.
 */
#include "Core/Serialization/AlignedArrayMember.h"
#include "Core/Serialization/ISerializer.h"
#include "Spray/BoundedArrayMember.h"
#include "Spray/PointSet.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.PointSet", 0, PointSet, ISerializable)

bool PointSet::Point::serialize(ISerializer& serializer)
{
	return serializer >> Member<Vector4>(L"position", position) &&
		serializer >> Member<Vector4>(L"normal", normal) &&
		serializer >> Member<Vector4>(L"color", color);
}

bool PointSet::serialize(ISerializer& serializer)
{
	return serializer >> BoundedArrayMember<AlignedArrayMember<Point>>(L"points", m_points, MaxPoints);
}

}
