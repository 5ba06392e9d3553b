/*
 * Gives entities empty defaults for destruction and named references, so a subclass overrides
 * these only when it needs them.
 */
#include "World/Entity/Entity.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.Entity", Entity, Object)

void Entity::destroy()
{
}

void Entity::addReference(const std::wstring&, Entity*)
{
}

}
