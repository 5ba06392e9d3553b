/*
 * Registers run-time type information for the abstract dynamic body, under Body.
 */
#include "Physics/DynamicBody.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.DynamicBody", DynamicBody, Body)

}
