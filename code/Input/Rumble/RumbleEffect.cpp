#include <algorithm>
#include "Core/Serialization/CompositeMember.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/PairMember.h"
#include "Core/Serialization/VectorMember.h"
#include "Input/Rumble/RumbleEffect.h"

namespace korvane::input
{
namespace
{

class RumbleValueMember : public CompositeMember
{
public:
	RumbleValueMember(const wchar_t* name, RumbleValue& value) : CompositeMember(name, true), m_value(&value) {}

	bool serialize(ISerializer& serializer) const override
	{
		if (!(serializer >> Member<float>(L"lowFrequencyRumble", m_value->lowFrequencyRumble)))
			return false;
		return serializer >> Member<float>(L"highFrequencyRumble", m_value->highFrequencyRumble);
	}

private:
	RumbleValue* m_value;
};

using KeyMember = PairMember<float, RumbleValue, Member<float>, RumbleValueMember>;

}

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.input.RumbleEffect", 0, RumbleEffect, ISerializable)

bool RumbleEffect::serialize(ISerializer& serializer)
{
	return serializer >> VectorMember<Key, KeyMember>(L"rumbleKeys", m_rumbleKeys);
}

float RumbleEffect::getDuration() const
{
	return m_rumbleKeys.empty() ? 0.0f : m_rumbleKeys.back().first;
}

void RumbleEffect::getRumble(float time, RumbleValue& outRumbleValue) const
{
	outRumbleValue = RumbleValue();
	const int32_t n = int32_t(m_rumbleKeys.size());
	if (n == 0)
		return;

	const float T = std::clamp(time, m_rumbleKeys.front().first, std::max(m_rumbleKeys.front().first, m_rumbleKeys.back().first));
	int32_t i = 0;
	while (i + 1 < n && m_rumbleKeys[i + 1].first <= T)
		++i;

	auto clampIndex = [n](int32_t k) { return std::clamp(k, 0, n - 1); };
	const Key& k0 = m_rumbleKeys[clampIndex(i - 1)];
	const Key& k1 = m_rumbleKeys[i];
	const Key& k2 = m_rumbleKeys[clampIndex(i + 1)];
	const Key& k3 = m_rumbleKeys[clampIndex(i + 2)];

	// At the last key there is no segment left: the curve holds the key's strengths.
	const float t1 = k1.first;
	const float t2 = k2.first;
	const float u = t1 < t2 ? (T - t1) / (t2 - t1) : 0.0f;
	const float u2 = u * u;
	const float u3 = u2 * u;
	const float h01 = 3.0f * u2 - 2.0f * u3;
	const float h10 = u3 - 2.0f * u2 + u;
	const float h11 = u3 - u2;
	const float s = 0.5f;

	auto curve = [&](float y0, float y1, float y2, float y3) {
		return (1.0f - h01 - s * h11) * y1 + (h01 + s * h10) * y2 - s * h10 * y0 + s * h11 * y3;
	};
	outRumbleValue.lowFrequencyRumble = curve(k0.second.lowFrequencyRumble, k1.second.lowFrequencyRumble,
		k2.second.lowFrequencyRumble, k3.second.lowFrequencyRumble);
	outRumbleValue.highFrequencyRumble = curve(k0.second.highFrequencyRumble, k1.second.highFrequencyRumble,
		k2.second.highFrequencyRumble, k3.second.highFrequencyRumble);
}

}
