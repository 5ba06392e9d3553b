/*
 * Damps velocity and spin by factors of 1 - drag * dt, worked out once for the whole range.
 */
#include "Core/Serialization/ISerializer.h"
#include "Spray/Modifiers/DragModifier.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.DragModifier", 0, DragModifier, Modifier)

bool DragModifier::serialize(ISerializer& serializer)
{
	return serializer >> Member<SimdScalar>(L"linearDrag", m_linearDrag) && serializer >> Member<float>(L"angularDrag", m_angularDrag);
}

void DragModifier::update(const SimdScalar& deltaTime, const Transform&, AlignedArray<Point>& points, uint32_t first, uint32_t end) const
{
	// Not clamped: a drag above 1 / dt reverses the motion in that update.
	const SimdScalar linear = SimdScalar(1.0f) - m_linearDrag * deltaTime;
	// A drag of 2 over 0.1 s gives 0.8, while two steps of 0.05 s give 0.9 * 0.9 = 0.81, so the
	// result depends slightly on the step.
	const float angular = 1.0f - m_angularDrag * deltaTime.get();
	for (uint32_t i = first; i < end; ++i)
	{
		Point& point = points[i];
		point.velocity *= linear;
		point.angularVelocity *= angular;
	}
}

}
