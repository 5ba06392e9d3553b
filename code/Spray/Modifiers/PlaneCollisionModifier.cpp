/*
 * Reflects the velocity of particles that touch a plane while moving against its normal.
 */
#include "Core/Serialization/ISerializer.h"
#include "Spray/Modifiers/PlaneCollisionModifier.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.PlaneCollisionModifier", 0, PlaneCollisionModifier, Modifier)

bool PlaneCollisionModifier::serialize(ISerializer& serializer)
{
	return serializer >> Member<SimdScalar>(L"restitution", m_restitution);
}

void PlaneCollisionModifier::update(const SimdScalar&, const Transform&, AlignedArray<Point>& points, uint32_t first, uint32_t end) const
{
	const float length = length4(m_normal);
	// A zero normal has no direction and would divide by zero below.
	if (!(length > 0.0f))
		return;
	const Vector4 n = m_normal / SimdScalar(length);
	for (uint32_t i = first; i < end; ++i)
	{
		Point& point = points[i];
		// Requiring approach keeps a particle already leaving from being turned back. With
		// restitution 0.5, a velocity of (1, -4, 0) becomes (0.5, 2, 0), so sliding is damped too.
		if (dot3(point.velocity, m_normal) < 0.0f && dot3(m_normal, point.position) - m_distance < point.size)
			point.velocity = (point.velocity - n * SimdScalar(2.0f * dot3(point.velocity, n))) * m_restitution;
	}
}

}
