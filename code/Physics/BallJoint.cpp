/*
 * Registers the ball joint's run-time type, with Joint as its base.
 */
#include "Physics/BallJoint.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.BallJoint", BallJoint, Joint)

}
