/*
 * Emits particles from a single transformed position, which is computed once for the whole call,
 * with random directions and drawn speeds.
 */
#include "Core/Serialization/ISerializer.h"
#include "Spray/EmitterInstance.h"
#include "Spray/Sources/PointSource.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.PointSource", 0, PointSource, Source)

bool PointSource::serialize(ISerializer& serializer)
{
	if (!Source::serialize(serializer))
		return false;
	return serializer >> Member<Vector4>(L"position", m_position) && m_ranges.serialize(serializer);
}

void PointSource::emit(EmitterUpdateContext& context, const Transform& transform, uint32_t count, EmitterInstance* emitterInstance) const
{
	const Vector4 position = transform * m_position;
	Random& random = context.random;
	for (uint32_t i = 0; i < count; ++i)
	{
		Point point;
		point.position = position;
		// Speed is drawn before direction here; swapping the two would give different particles
		// for the same generator state.
		const float speed = m_ranges.drawSpeed(random);
		point.velocity = random.nextUnitVector() * SimdScalar(speed);
		m_ranges.drawAttributes(random, point);
		emitterInstance->addPoint(point);
	}
}

}
