/*
 * Declares a modifier that changes particle size linearly with time, independent of the current
 * size.
 */
#pragma once

#include "Spray/Modifier.h"

namespace korvane::spray
{

//! Grows (or shrinks) particles at a steady rate.
class SizeModifier : public Modifier
{
	KORVANE_RTTI_CLASS;

public:
	SizeModifier() = default;

	explicit SizeModifier(float adjustRate) : m_adjustRate(adjustRate) {}

	bool serialize(ISerializer& serializer) override;

	void update(const SimdScalar& deltaTime, const Transform& transform, AlignedArray<Point>& points, uint32_t first, uint32_t end) const override;

private:
	// Size change per second; negative shrinks, 0 does nothing.
	float m_adjustRate = 0.0f;
};

}
