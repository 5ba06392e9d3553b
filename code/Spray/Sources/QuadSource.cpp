/*
 * Spreads particles evenly over a parallelogram by adding a random share of two transformed axes
 * to the centre, and sends them along a separately stored normal.
 */
#include "Core/Serialization/ISerializer.h"
#include "Spray/EmitterInstance.h"
#include "Spray/Sources/QuadSource.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.QuadSource", 0, QuadSource, Source)

bool QuadSource::serialize(ISerializer& serializer)
{
	if (!Source::serialize(serializer))
		return false;
	return serializer >> Member<Vector4>(L"center", m_center) &&
		serializer >> Member<Vector4>(L"axis1", m_axis1) &&
		serializer >> Member<Vector4>(L"axis2", m_axis2) &&
		serializer >> Member<Vector4>(L"normal", m_normal) &&
		m_ranges.serialize(serializer);
}

void QuadSource::emit(EmitterUpdateContext& context, const Transform& transform, uint32_t count, EmitterInstance* emitterInstance) const
{
	const Vector4 center = transform * m_center;
	const Vector4 axis1 = transform * m_axis1;
	const Vector4 axis2 = transform * m_axis2;
	// Used at its transformed length, so a normal of length 2 doubles the drawn speed.
	const Vector4 normal = transform * m_normal;
	Random& random = context.random;
	for (uint32_t i = 0; i < count; ++i)
	{
		Point point;
		// The draws run from -1 to 1, so an axis reaches from the centre to an edge: axes of
		// length 1 and 3 span a 2 by 6 area.
		const float s1 = 2.0f * random.nextFloat() - 1.0f;
		const float s2 = 2.0f * random.nextFloat() - 1.0f;
		point.position = center + axis1 * SimdScalar(s1) + axis2 * SimdScalar(s2);
		point.velocity = normal * SimdScalar(m_ranges.drawSpeed(random));
		m_ranges.drawAttributes(random, point);
		emitterInstance->addPoint(point);
	}
}

}
