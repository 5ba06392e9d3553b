/*
 * Gives IEntityRenderer its runtime type information, derived from Object.
 */
#include "World/IEntityRenderer.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.IEntityRenderer", IEntityRenderer, Object)

}
