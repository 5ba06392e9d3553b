#include <algorithm>
#include <cmath>
#include "Core/Serialization/AlignedArrayMember.h"
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializer.h"
#include "Spray/BoundedArrayMember.h"
#include "Spray/EmitterInstance.h"
#include "Spray/Sources/SplineSource.h"

namespace korvane::spray
{
namespace
{

const EnumMember<SplineSource::Mode>::Key ModeKeys[] = {
	{ L"MdRandom", SplineSource::MdRandom },
	{ L"MdSequential", SplineSource::MdSequential },
	{ nullptr, SplineSource::MdRandom }
};

// The tangent factor of the cardinal spline: Catmull-Rom.
constexpr float Tension = 0.5f;

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.SplineSource", 0, SplineSource, Source)

bool SplineSource::Key::serialize(ISerializer& serializer)
{
	return serializer >> Member<float>(L"T", T) && serializer >> Member<Vector4>(L"value", value);
}

bool SplineSource::serialize(ISerializer& serializer)
{
	if (!Source::serialize(serializer))
		return false;
	return serializer >> BoundedArrayMember<AlignedArrayMember<Key>>(L"keys", m_keys, MaxKeys) &&
		serializer >> EnumMember<Mode>(L"mode", m_mode, ModeKeys) &&
		serializer >> Member<float>(L"sequentialSpeed", m_sequentialSpeed) &&
		m_ranges.serialize(serializer);
}

Vector4 SplineSource::evaluate(float t) const
{
	const int32_t n = int32_t(m_keys.size());
	const int32_t last = n - 1;
	// Stored keys need not be in time order: the bounds are put in order first, since clamping
	// between a larger low and a smaller high is undefined.
	const float first = m_keys[0].T;
	const float end = m_keys[last].T;
	t = std::clamp(t, std::min(first, end), std::max(first, end));

	int32_t i = 0;
	while (i < last && m_keys[i + 1].T <= t)
		++i;
	const int32_t a = std::clamp(i - 1, 0, last);
	const int32_t b = std::clamp(i + 1, 0, last);
	const int32_t c = std::clamp(i + 2, 0, last);

	const float Ti = m_keys[i].T;
	const float Tb = m_keys[b].T > Ti ? m_keys[b].T : -1.0f;
	// Keys out of order can make the span vanish; the segment's start stands then.
	float s = (t - Ti) / (Tb - Ti);
	if (!std::isfinite(s))
		s = 0.0f;

	const float s2 = s * s;
	const float s3 = s2 * s;
	const float h01 = 3.0f * s2 - 2.0f * s3;
	const float h10 = s3 - 2.0f * s2 + s;
	const float h11 = s3 - s2;
	return m_keys[i].value * SimdScalar(1.0f - h01 - Tension * h11) +
		m_keys[b].value * SimdScalar(h01 + Tension * h10) -
		m_keys[a].value * SimdScalar(Tension * h10) +
		m_keys[c].value * SimdScalar(Tension * h11);
}

void SplineSource::emit(EmitterUpdateContext& context, const Transform& transform, uint32_t count, EmitterInstance* emitterInstance) const
{
	if (m_keys.empty())
		return;
	const float end = m_keys.back().T;

	// A spline ending at time 0 (or at no finite time) has no span to run along: its start stands.
	float sequentialTime = 0.0f;
	if (m_mode == MdSequential && end > 0.0f && std::isfinite(end))
	{
		sequentialTime = std::fmod(emitterInstance->getTotalTime() * m_sequentialSpeed, end);
		if (!std::isfinite(sequentialTime))
			sequentialTime = 0.0f;
	}

	Random& random = context.random;
	for (uint32_t i = 0; i < count; ++i)
	{
		Point point;
		const float t = m_mode == MdRandom ? random.nextFloat() * end : sequentialTime;
		point.position = transform * evaluate(t);
		const float speed = m_ranges.drawSpeed(random);
		point.velocity = random.nextUnitVector() * SimdScalar(speed);
		m_ranges.drawAttributes(random, point);
		emitterInstance->addPoint(point);
	}
}

}
