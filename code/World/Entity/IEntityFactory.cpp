/*
 * Gives IEntityFactory its runtime type information, derived from Object.
 */
#include "World/Entity/IEntityFactory.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.IEntityFactory", IEntityFactory, Object)

}
