/*
 * Adds the same amount to the size of each particle in the range.
 */
#include "Core/Serialization/ISerializer.h"
#include "Spray/Modifiers/SizeModifier.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.SizeModifier", 0, SizeModifier, Modifier)

bool SizeModifier::serialize(ISerializer& serializer)
{
	return serializer >> Member<float>(L"adjustRate", m_adjustRate);
}

void SizeModifier::update(const SimdScalar& deltaTime, const Transform&, AlignedArray<Point>& points, uint32_t first, uint32_t end) const
{
	// A rate of -0.5 over 0.1 s takes 0.05 off, whatever the size was.
	const float adjust = m_adjustRate * deltaTime.get();
	for (uint32_t i = first; i < end; ++i)
		points[i].size += adjust;
}

}
