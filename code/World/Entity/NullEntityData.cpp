/*
 * Gives NullEntityData its runtime type, which the entity factory's casts rely on.
 */
#include "World/Entity/NullEntityData.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.world.NullEntityData", 0, NullEntityData, SpatialEntityData)

}
