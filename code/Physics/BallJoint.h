/*
 * The library-neutral view of a joint whose position is one anchor point.
 */
#pragma once

#include "Core/Math/Vector4.h"
#include "Physics/Joint.h"

namespace korvane::physics
{

class BallJoint : public Joint
{
	KORVANE_RTTI_CLASS;

public:
	//! World point.
	virtual void setAnchor(const Vector4& anchor) = 0;

	virtual Vector4 getAnchor() const = 0;
};

}
