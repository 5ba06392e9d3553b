/*
 * Describes a box collision shape by its half sizes.
 */
#pragma once

#include "Core/Math/Vector4.h"
#include "Physics/Desc/ShapeDesc.h"

namespace korvane::physics
{

class BoxShapeDesc : public ShapeDesc
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	//! Half sizes along x, y and z.
	const Vector4& getExtent() const { return m_extent; }
	void setExtent(const Vector4& extent) { m_extent = extent; }

private:
	// Zero until set, so a new description is a box without volume.
	Vector4 m_extent = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
};

}
