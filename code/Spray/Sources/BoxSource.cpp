/*
 * Fills a box with particles by scaling three uniform draws by the extent from its lowest corner,
 * then gives them a random direction, a drawn speed and the shared attributes.
 */
#include "Core/Serialization/ISerializer.h"
#include "Spray/EmitterInstance.h"
#include "Spray/Sources/BoxSource.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.BoxSource", 0, BoxSource, Source)

bool BoxSource::serialize(ISerializer& serializer)
{
	if (!Source::serialize(serializer))
		return false;
	return serializer >> Member<Vector4>(L"position", m_position) &&
		serializer >> Member<Vector4>(L"extent", m_extent) &&
		m_ranges.serialize(serializer);
}

void BoxSource::emit(EmitterUpdateContext& context, const Transform& transform, uint32_t count, EmitterInstance* emitterInstance) const
{
	// The extent is not rotated: the box stays aligned with the world's axes.
	const Vector4 corner = transform * m_position - m_extent * SimdScalar(0.5f);
	Random& random = context.random;
	for (uint32_t i = 0; i < count; ++i)
	{
		Point point;
		// The order of the draws decides which particles a given generator state produces, so
		// moving one changes the effect.
		const Vector4 direction = random.nextUnitVector();
		const float u1 = random.nextFloat();
		const float u2 = random.nextFloat();
		const float u3 = random.nextFloat();
		// Draws of 0.5 land in the centre: with extent (2, 4, 6), the corner lies at -(1, 2, 3)
		// from it and the offset is (1, 2, 3).
		point.position = corner + Vector4(u3, u2, u1, 0.0f) * m_extent;
		point.velocity = direction * SimdScalar(m_ranges.drawSpeed(random));
		m_ranges.drawAttributes(random, point);
		emitterInstance->addPoint(point);
	}
}

}
