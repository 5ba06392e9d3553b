/*
 * Registers the static body type as a kind of Body.
 */
#include "Physics/StaticBody.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.StaticBody", StaticBody, Body)

}
