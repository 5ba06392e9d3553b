/*
 * Advances position and orientation by one scaled step.
 */
#include "Core/Serialization/ISerializer.h"
#include "Spray/Modifiers/IntegrateModifier.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.IntegrateModifier", 0, IntegrateModifier, Modifier)

bool IntegrateModifier::serialize(ISerializer& serializer)
{
	return serializer >> Member<SimdScalar>(L"timeScale", m_timeScale);
}

void IntegrateModifier::update(const SimdScalar& deltaTime, const Transform&, AlignedArray<Point>& points, uint32_t first, uint32_t end) const
{
	// A time scale of 0.5 turns a 0.1 s step into 0.05 s; 0 freezes the particles.
	const SimdScalar k = m_timeScale * deltaTime;
	for (uint32_t i = first; i < end; ++i)
	{
		Point& point = points[i];
		// Reads the velocity as the modifiers listed earlier left it.
		point.position += point.velocity * SimdScalar(point.inverseMass) * k;
		point.orientation += point.angularVelocity * k.get();
	}
}

}
