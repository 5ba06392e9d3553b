/*
 * Sends particles from one transformed apex along the stored normal, tilted by a random point of
 * an ellipse whose half axes are the sines of the two angles, and normalised before the speed is
 * applied.
 */
#include <cmath>
#include <numbers>
#include "Core/Serialization/ISerializer.h"
#include "Spray/EmitterInstance.h"
#include "Spray/Sources/ConeSource.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.ConeSource", 0, ConeSource, Source)

bool ConeSource::serialize(ISerializer& serializer)
{
	if (!Source::serialize(serializer))
		return false;
	return serializer >> Member<Vector4>(L"position", m_position) &&
		serializer >> Member<Vector4>(L"normal", m_normal) &&
		serializer >> Member<float>(L"angle1", m_angle1) &&
		serializer >> Member<float>(L"angle2", m_angle2) &&
		m_ranges.serialize(serializer);
}

void ConeSource::emit(EmitterUpdateContext& context, const Transform& transform, uint32_t count, EmitterInstance* emitterInstance) const
{
	const Vector4 apex = transform * m_position;
	// The sine, not the tangent, sets the sideways reach: an angle of π/6 gives 0.5.
	const float k1 = std::sin(m_angle1);
	const float k2 = std::sin(m_angle2);
	// The tilt lies in the transform's own x-z plane, whichever way the normal points.
	const Vector4 axisX = transform * Vector4(1.0f, 0.0f, 0.0f, 0.0f);
	const Vector4 axisZ = transform * Vector4(0.0f, 0.0f, 1.0f, 0.0f);

	Random& random = context.random;
	for (uint32_t i = 0; i < count; ++i)
	{
		Point point;
		// With an untransformed normal of +y, both angles π/6, phi 0 and spread 1, the sum is
		// (0.5, 1, 0), which normalises to about (0.447, 0.894, 0).
		const float phi = 2.0f * std::numbers::pi_v<float> * random.nextFloat();
		const float spread = random.nextFloat();
		// The normal is used as stored, not transformed.
		Vector4 direction = m_normal + (axisX * SimdScalar(k1 * std::cos(phi)) + axisZ * SimdScalar(k2 * std::sin(phi))) * SimdScalar(spread);
		// A spread that cancels the normal leaves no direction: the particle does not move.
		const float length = length4(direction);
		direction = length > 0.0f ? direction / SimdScalar(length) : Vector4::zero();
		point.position = apex;
		point.velocity = direction * SimdScalar(m_ranges.drawSpeed(random));
		m_ranges.drawAttributes(random, point);
		emitterInstance->addPoint(point);
	}
}

}
