/*
 * Registers run-time type information for the cone twist joint, under Joint.
 */
#include "Physics/ConeTwistJoint.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.ConeTwistJoint", ConeTwistJoint, Joint)

}
