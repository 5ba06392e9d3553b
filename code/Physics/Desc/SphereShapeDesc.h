/*
 * Describes a sphere collision shape by its radius.
 */
#pragma once

#include "Physics/Desc/ShapeDesc.h"

namespace korvane::physics
{

class SphereShapeDesc : public ShapeDesc
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	float getRadius() const { return m_radius; }
	void setRadius(float radius) { m_radius = radius; }

private:
	/* Starts with a real size, unlike box and cylinder. */
	float m_radius = 1.0f;
};

}
