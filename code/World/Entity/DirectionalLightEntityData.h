/*
 * Declares the stored description of a directional light: three colours on top of the spatial
 * base, filled by serialization or by the setters.
 */
#pragma once

#include "Core/Math/Vector4.h"
#include "World/Entity/SpatialEntityData.h"

namespace korvane::world
{

class DirectionalLightEntityData : public SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	const Vector4& getSunColor() const { return m_sunColor; }
	const Vector4& getBaseColor() const { return m_baseColor; }
	const Vector4& getShadowColor() const { return m_shadowColor; }

	void setSunColor(const Vector4& color) { m_sunColor = color; }
	void setBaseColor(const Vector4& color) { m_baseColor = color; }
	void setShadowColor(const Vector4& color) { m_shadowColor = color; }

private:
	/* A new description starts with white, mid grey and black, each with a fourth component of 0. */
	Vector4 m_sunColor = Vector4(1.0f, 1.0f, 1.0f, 0.0f);
	Vector4 m_baseColor = Vector4(0.5f, 0.5f, 0.5f, 0.0f);
	Vector4 m_shadowColor = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
};

}
