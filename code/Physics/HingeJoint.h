#pragma once

#include "Core/Math/Vector4.h"
#include "Physics/Joint.h"

namespace korvane::physics
{

//! Anchor and axis are answered in the first body's own frame, not in world space.
class HingeJoint : public Joint
{
	KORVANE_RTTI_CLASS;

public:
	virtual Vector4 getAnchor() const = 0;

	virtual Vector4 getAxis() const = 0;

	virtual float getAngle() const = 0;

	virtual float getAngleVelocity() const = 0;
};

}
