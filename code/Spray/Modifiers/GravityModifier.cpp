/*
 * Adds gravity, scaled by inverse mass and step, to the velocity of each particle in the range.
 */
#include "Core/Serialization/ISerializer.h"
#include "Spray/Modifiers/GravityModifier.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.GravityModifier", 1, GravityModifier, Modifier)

bool GravityModifier::serialize(ISerializer& serializer)
{
	if (!(serializer >> Member<Vector4>(L"gravity", m_gravity)))
		return false;
	// Without the flag, as in version 0 data, a new modifier stays in world space.
	if (serializer.getVersion() >= 1)
		return serializer >> Member<bool>(L"world", m_world);
	return true;
}

void GravityModifier::update(const SimdScalar& deltaTime, const Transform& transform, AlignedArray<Point>& points, uint32_t first, uint32_t end) const
{
	// Turned once here, since the transform is the same for the whole range.
	const Vector4 gravity = m_world ? m_gravity : transform * m_gravity;
	for (uint32_t i = first; i < end; ++i)
	{
		Point& point = points[i];
		point.velocity += gravity * SimdScalar(point.inverseMass) * deltaTime;
	}
}

}
