#pragma once

#include "Spray/Modifier.h"

namespace korvane::spray
{

//! Accelerates particles by a gravity, in world space or turned with the entity.
class GravityModifier : public Modifier
{
	KORVANE_RTTI_CLASS;

public:
	GravityModifier() = default;

	GravityModifier(const Vector4& gravity, bool world) : m_gravity(gravity), m_world(world) {}

	bool serialize(ISerializer& serializer) override;

	void update(const SimdScalar& deltaTime, const Transform& transform, AlignedArray<Point>& points, uint32_t first, uint32_t end) const override;

private:
	Vector4 m_gravity = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
	bool m_world = true;
};

}
