#pragma once

#include "Spray/Modifier.h"

namespace korvane::spray
{

//! Moves and turns particles by their velocities; without it particles stay where they were born.
class IntegrateModifier : public Modifier
{
	KORVANE_RTTI_CLASS;

public:
	IntegrateModifier() = default;

	explicit IntegrateModifier(float timeScale) : m_timeScale(timeScale) {}

	bool serialize(ISerializer& serializer) override;

	void update(const SimdScalar& deltaTime, const Transform& transform, AlignedArray<Point>& points, uint32_t first, uint32_t end) const override;

private:
	SimdScalar m_timeScale = 1.0f;
};

}
