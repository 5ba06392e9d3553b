/*
 * Keeps a light's transform and three colours as given at construction. Only the transform can be
 * replaced later, and the per-frame update changes nothing.
 */
#include "World/Entity/DirectionalLightEntity.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.DirectionalLightEntity", DirectionalLightEntity, SpatialEntity)

DirectionalLightEntity::DirectionalLightEntity(const Transform& transform, const Vector4& sunColor, const Vector4& baseColor, const Vector4& shadowColor)
:	m_transform(transform)
,	m_sunColor(sunColor)
,	m_baseColor(baseColor)
,	m_shadowColor(shadowColor)
{
}

void DirectionalLightEntity::update(const EntityUpdate*)
{
}

void DirectionalLightEntity::setTransform(const Transform& transform)
{
	m_transform = transform;
}

bool DirectionalLightEntity::getTransform(Transform& outTransform) const
{
	outTransform = m_transform;
	return true;
}

// The box is fixed at -1 to 1 on each axis and ignores the transform, so moving the light does not
// move it.
Aabb DirectionalLightEntity::getBoundingBox() const
{
	return Aabb(Vector4(-1.0f, -1.0f, -1.0f, 1.0f), Vector4(1.0f, 1.0f, 1.0f, 1.0f));
}

}
