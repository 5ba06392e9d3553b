/*
 * Declares a modifier that damps linear and angular velocity with separate strengths.
 */
#pragma once

#include "Spray/Modifier.h"

namespace korvane::spray
{

//! Slows the particles' motion and spin.
class DragModifier : public Modifier
{
	KORVANE_RTTI_CLASS;

public:
	DragModifier() = default;

	DragModifier(float linearDrag, float angularDrag) : m_linearDrag(linearDrag), m_angularDrag(angularDrag) {}

	bool serialize(ISerializer& serializer) override;

	void update(const SimdScalar& deltaTime, const Transform& transform, AlignedArray<Point>& points, uint32_t first, uint32_t end) const override;

private:
	// Share of the velocity taken per second of step; 0 leaves it unchanged and a negative value
	// speeds particles up.
	SimdScalar m_linearDrag = 0.0f;
	float m_angularDrag = 0.0f;
};

}
