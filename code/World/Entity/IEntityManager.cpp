/*
 * Gives IEntityManager its runtime type information, derived from Object.
 */
#include "World/Entity/IEntityManager.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.IEntityManager", IEntityManager, Object)

}
