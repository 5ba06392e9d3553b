/*
 * Gives IEntityBuilder its runtime type information, derived from Object.
 */
#include "World/Entity/IEntityBuilder.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.IEntityBuilder", IEntityBuilder, Object)

}
