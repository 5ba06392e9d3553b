/*
 * Describes a ball joint by its anchor alone.
 */
#pragma once

#include "Core/Math/Vector4.h"
#include "Physics/Desc/JointDesc.h"

namespace korvane::physics
{

class BallJointDesc : public JointDesc
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	const Vector4& getAnchor() const { return m_anchor; }
	void setAnchor(const Vector4& anchor) { m_anchor = anchor; }

private:
	/* W is 1 because this is a point, so a transform's translation applies to it. */
	Vector4 m_anchor = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
};

}
