/*
 * Supplies the type registration of the update record, whose methods are inline.
 */
#include "World/Entity/EntityUpdate.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.EntityUpdate", EntityUpdate, Object)

}
