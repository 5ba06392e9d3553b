/*
 * Registers the abstract hinge joint type as a kind of Joint.
 */
#include "Physics/HingeJoint.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.HingeJoint", HingeJoint, Joint)

}
