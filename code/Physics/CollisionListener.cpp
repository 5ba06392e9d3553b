/*
 * Registers run-time type information for the abstract collision listener, under Object.
 */
#include "Physics/CollisionListener.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.CollisionListener", CollisionListener, Object)

}
