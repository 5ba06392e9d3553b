/*
 * Registers the abstract joint type, directly under Object.
 */
#include "Physics/Joint.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.Joint", Joint, Object)

}
