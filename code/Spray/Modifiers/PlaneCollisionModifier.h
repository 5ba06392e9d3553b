#pragma once

#include "Spray/Modifier.h"

namespace korvane::spray
{

//! Bounces particles that move down onto the horizontal plane through the origin.
class PlaneCollisionModifier : public Modifier
{
	KORVANE_RTTI_CLASS;

public:
	PlaneCollisionModifier() = default;

	explicit PlaneCollisionModifier(float restitution) : m_restitution(restitution) {}

	bool serialize(ISerializer& serializer) override;

	void update(const SimdScalar& deltaTime, const Transform& transform, AlignedArray<Point>& points, uint32_t first, uint32_t end) const override;

private:
	Vector4 m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
	float m_distance = 0.0f;
	SimdScalar m_restitution = 1.0f;
};

}
