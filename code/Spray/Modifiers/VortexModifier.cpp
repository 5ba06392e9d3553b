/*
 * Swirls particles around an axis through the entity's position. For each particle the offset from
 * the axis is split into a direction and a distance. Radial and tangential pushes built from these
 * are added to its velocity.
 */
#include "Core/Serialization/ISerializer.h"
#include "Spray/Modifiers/VortexModifier.h"

namespace korvane::spray
{
namespace
{

// Nearer the axis than this a particle has no radial direction to be pushed or turned along.
constexpr float MinimumRadius = 1e-6f;

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.VortexModifier", 1, VortexModifier, Modifier)

bool VortexModifier::serialize(ISerializer& serializer)
{
	if (!(serializer >> Member<Vector4>(L"axis", m_axis) && serializer >> Member<SimdScalar>(L"tangentForce", m_tangentForce) &&
			serializer >> Member<SimdScalar>(L"normalConstantForce", m_normalConstantForce) &&
			serializer >> Member<SimdScalar>(L"normalDistance", m_normalDistance) &&
			serializer >> Member<SimdScalar>(L"normalDistanceForce", m_normalDistanceForce)))
		return false;
	if (serializer.getVersion() >= 1)
		return serializer >> Member<bool>(L"world", m_world);
	return true;
}

void VortexModifier::update(const SimdScalar& deltaTime, const Transform& transform, AlignedArray<Point>& points, uint32_t first, uint32_t end) const
{
	const Vector4 axis = m_world ? m_axis : transform * m_axis;
	// The centre as a point, so that the radial vector of a particle (w = 1) has w = 0.
	const Vector4 center = transform.getTranslation().asPoint();
	for (uint32_t i = first; i < end; ++i)
	{
		Point& point = points[i];
		Vector4 radial = point.position - center;
		// Removes the part along the axis, which takes an axis of length 1.
		radial -= axis * SimdScalar(dot3(radial, axis));
		const float distance = length4(radial);
		// Written as a negation so that a distance that is not a number is skipped too.
		if (!(distance > MinimumRadius))
			continue;
		radial /= SimdScalar(distance);

		const Vector4 tangent = cross(axis, radial);
		const float tangentLength = length4(tangent);
		// With a normal distance of 2, a distance force of -4 and a constant force of 1, a
		// particle at distance 3 gets (3 - 2) * -4 + 1 = -3, an inward push.
		Vector4 change = radial * ((SimdScalar(distance) - m_normalDistance) * m_normalDistanceForce + m_normalConstantForce);
		if (tangentLength > 0.0f)
			change += tangent / SimdScalar(tangentLength) * m_tangentForce;
		point.velocity += change * SimdScalar(point.inverseMass) * deltaTime;
	}
}

}
