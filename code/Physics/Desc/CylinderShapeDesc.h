/*
 * Describes a cylinder collision shape by its radius and half length.
 */
#pragma once

#include "Physics/Desc/ShapeDesc.h"

namespace korvane::physics
{

class CylinderShapeDesc : public ShapeDesc
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	float getRadius() const { return m_radius; }
	void setRadius(float radius) { m_radius = radius; }

	//! Half length along local z.
	float getLength() const { return m_length; }
	// Takes half the height: pass 1.0 for a cylinder that is 2.0 long.
	void setLength(float length) { m_length = length; }

private:
	float m_radius = 0.0f;
	float m_length = 0.0f;
};

}
