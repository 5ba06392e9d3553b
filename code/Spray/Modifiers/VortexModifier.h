/*
 * Carries the settings of a swirl force, an axis with tangential and normal force values and a
 * flag, which come from the constructor or from serialize.
 */
#pragma once

#include "Spray/Modifier.h"

namespace korvane::spray
{

//! Swirls particles around an axis through the entity and pushes them from or towards it.
class VortexModifier : public Modifier
{
	KORVANE_RTTI_CLASS;

public:
	VortexModifier() = default;

	VortexModifier(const Vector4& axis, float tangentForce, float normalConstantForce, float normalDistance, float normalDistanceForce, bool world)
	:	m_axis(axis)
	,	m_tangentForce(tangentForce)
	,	m_normalConstantForce(normalConstantForce)
	,	m_normalDistance(normalDistance)
	,	m_normalDistanceForce(normalDistanceForce)
	,	m_world(world)
	{
	}

	bool serialize(ISerializer& serializer) override;

	// Being const, this can change the particles in the passed array but not the modifier's own
	// settings.
	void update(const SimdScalar& deltaTime, const Transform& transform, AlignedArray<Point>& points, uint32_t first, uint32_t end) const override;

private:
	// Points along +y, with w = 0 as for a direction.
	Vector4 m_axis = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
	SimdScalar m_tangentForce = 0.0f;
	SimdScalar m_normalConstantForce = 0.0f;
	SimdScalar m_normalDistance = 0.0f;
	SimdScalar m_normalDistanceForce = 0.0f;
	bool m_world = true;
};

}
