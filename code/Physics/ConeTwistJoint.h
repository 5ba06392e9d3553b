/*
 * Gives cone twist joints a run-time type, adding no operations to Joint.
 */
#pragma once

#include "Physics/Joint.h"

namespace korvane::physics
{

class ConeTwistJoint : public Joint
{
	KORVANE_RTTI_CLASS;
};

}
