/*
 * Declares the point light entity, which holds the values that the light renderer copies into a
 * view's light record.
 */
#pragma once

#include "Core/Math/Vector4.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::world
{

class PointLightEntity : public SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	PointLightEntity(const Transform& transform, const Vector4& sunColor, const Vector4& baseColor, const Vector4& shadowColor,
		float range, float randomFlicker);

	void update(const EntityUpdate* update) override;

	void setTransform(const Transform& transform) override;

	bool getTransform(Transform& outTransform) const override;

	//! The cube of the light's range around its position.
	Aabb getBoundingBox() const override;

	const Vector4& getSunColor() const { return m_sunColor; }
	const Vector4& getBaseColor() const { return m_baseColor; }
	const Vector4& getShadowColor() const { return m_shadowColor; }
	float getRange() const { return m_range; }
	float getRandomFlicker() const { return m_randomFlicker; }

private:
	Transform m_transform;
	Vector4 m_sunColor;
	Vector4 m_baseColor;
	Vector4 m_shadowColor;
	// Serves as the culling radius and as half the edge of the bounding cube.
	float m_range;
	// The largest share of the colours that flicker can take away: 0.25 never dims below 0.75. At
	// zero the light is steady.
	float m_randomFlicker;
};

}
