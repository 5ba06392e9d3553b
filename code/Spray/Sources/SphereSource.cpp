/*
 * Scatters particles at random distances around a transformed centre and sends each along its own
 * radial direction. Reading stops at the first member that fails, with the base class read first
 * and the shared speed and attribute ranges last.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/RangeMember.h"
#include "Spray/EmitterInstance.h"
#include "Spray/Sources/SphereSource.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.SphereSource", 0, SphereSource, Source)

bool SphereSource::serialize(ISerializer& serializer)
{
	if (!Source::serialize(serializer))
		return false;
	return serializer >> Member<Vector4>(L"position", m_position) &&
		serializer >> RangeMember(L"radius", m_radius.min, m_radius.max) &&
		m_ranges.serialize(serializer);
}

void SphereSource::emit(EmitterUpdateContext& context, const Transform& transform, uint32_t count, EmitterInstance* emitterInstance) const
{
	const Vector4 center = transform * m_position;
	Random& random = context.random;
	for (uint32_t i = 0; i < count; ++i)
	{
		Point point;
		// One direction serves both offset and velocity; it is drawn in emission space, so the
		// transform moves the centre but does not turn it.
		const Vector4 direction = random.nextUnitVector();
		const float radius = m_radius.draw(random);
		point.position = center + direction * SimdScalar(radius);
		point.velocity = direction * SimdScalar(m_ranges.drawSpeed(random));
		m_ranges.drawAttributes(random, point);
		emitterInstance->addPoint(point);
	}
}

}
