/*
 * Places particles around a centre in the plane across the normal, at a drawn radius, and sends
 * them along the transformed normal; the two plane axes are worked out once per emit, before the
 * loop.
 */
#include <cmath>
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/RangeMember.h"
#include "Spray/EmitterInstance.h"
#include "Spray/Sources/DiscSource.h"

namespace korvane::spray
{
namespace
{

// Compared with a squared length, so it stands for a length of 1e-6.
constexpr float Degenerate = 1e-12f;

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.DiscSource", 0, DiscSource, Source)

bool DiscSource::serialize(ISerializer& serializer)
{
	if (!Source::serialize(serializer))
		return false;
	return serializer >> Member<Vector4>(L"position", m_position) &&
		serializer >> Member<Vector4>(L"normal", m_normal) &&
		serializer >> RangeMember(L"radius", m_radius.min, m_radius.max) &&
		m_ranges.serialize(serializer);
}

void DiscSource::emit(EmitterUpdateContext& context, const Transform& transform, uint32_t count, EmitterInstance* emitterInstance) const
{
	const Vector4 normal = m_normal.asDirection();
	const Vector4 center = transform * m_position;

	// The disc's first axis is normal × z; a normal along z has none, so normal × x stands in.
	Vector4 a(normal.y, -normal.x, 0.0f, 0.0f);
	// For the normal (0, 0, 1) the first axis is zero and this one becomes (0, 1, 0).
	if (dot3(a, a) <= Degenerate)
		a = Vector4(0.0f, normal.z, -normal.y, 0.0f);
	const Vector4 b = cross(a, normal);
	const Vector4 axisA = transform * a;
	const Vector4 axisB = transform * b;
	// The length is not normalised here, so a longer normal makes faster particles.
	const Vector4 up = transform * m_normal;

	Random& random = context.random;
	for (uint32_t i = 0; i < count; ++i)
	{
		Point point;
		// Two draws in [-1, 1] pick a point in a square; only its direction is kept, because the
		// radius has its own draw.
		const float s1 = 2.0f * random.nextFloat() - 1.0f;
		const float s2 = 2.0f * random.nextFloat() - 1.0f;
		Vector4 direction = axisB * SimdScalar(s1) + axisA * SimdScalar(s2);
		// Both draws at 0, or a normal of no length, leave the particle at the centre.
		const float length = length4(direction);
		direction = length > 0.0f ? direction / SimdScalar(length) : Vector4::zero();
		const float radius = m_radius.draw(random);
		point.position = center + direction * SimdScalar(radius);
		point.velocity = up * SimdScalar(m_ranges.drawSpeed(random));
		m_ranges.drawAttributes(random, point);
		emitterInstance->addPoint(point);
	}
}

}
