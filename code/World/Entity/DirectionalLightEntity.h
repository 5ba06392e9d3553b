/*
 * Declares a spatial entity that carries the state of a directional light. The transform can be
 * replaced while the entity lives; the colours have getters but no setters, so they stay as
 * constructed.
 */
#pragma once

#include "Core/Math/Vector4.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::world
{

//! A sun: lights the scene from its rotated y axis.
class DirectionalLightEntity : public SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	DirectionalLightEntity(const Transform& transform, const Vector4& sunColor, const Vector4& baseColor, const Vector4& shadowColor);

	void update(const EntityUpdate* update) override;

	void setTransform(const Transform& transform) override;

	// Succeeds in every case, as the light always has a transform.
	bool getTransform(Transform& outTransform) const override;

	Aabb getBoundingBox() const override;

	const Vector4& getSunColor() const { return m_sunColor; }
	const Vector4& getBaseColor() const { return m_baseColor; }
	const Vector4& getShadowColor() const { return m_shadowColor; }

private:
	Transform m_transform;
	Vector4 m_sunColor;
	Vector4 m_baseColor;
	Vector4 m_shadowColor;
};

}
