/*
 * Implements a passive point light: the constructor fixes colours, range and flicker, and only the
 * placement can change later. The light renderer reads these values.
 */
#include "World/Entity/PointLightEntity.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.PointLightEntity", PointLightEntity, SpatialEntity)

PointLightEntity::PointLightEntity(const Transform& transform, const Vector4& sunColor, const Vector4& baseColor,
	const Vector4& shadowColor, float range, float randomFlicker)
:	m_transform(transform)
,	m_sunColor(sunColor)
,	m_baseColor(baseColor)
,	m_shadowColor(shadowColor)
,	m_range(range)
,	m_randomFlicker(randomFlicker)
{
}

void PointLightEntity::update(const EntityUpdate*)
{
}

void PointLightEntity::setTransform(const Transform& transform)
{
	m_transform = transform;
}

bool PointLightEntity::getTransform(Transform& outTransform) const
{
	outTransform = m_transform;
	return true;
}

// Built from the range alone, in the light's own space; a range of 5 gives a cube from -5 to 5 on
// each axis.
Aabb PointLightEntity::getBoundingBox() const
{
	return Aabb(Vector4(-m_range, -m_range, -m_range, 1.0f), Vector4(m_range, m_range, m_range, 1.0f));
}

}
