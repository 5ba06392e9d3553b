/*
 * Presents several child entities as one by passing additions, removals, updates and destruction
 * on to ChildEntities. It adds two searches by type, one through nested groups and one over direct
 * children only.
 */
#include "World/Entity/GroupEntity.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.GroupEntity", GroupEntity, Entity)

GroupEntity::~GroupEntity()
{
	// Does nothing after an earlier destroy, as the child list is then empty.
	destroy();
}

void GroupEntity::addEntity(Entity* entity)
{
	m_children.add(entity);
}

void GroupEntity::removeEntity(Entity* entity)
{
	m_children.remove(entity);
}

int32_t GroupEntity::getEntitiesOf(const TypeInfo& type, RefArray<Entity>& outEntities) const
{
	m_children.getOf(type, outEntities);
	// A nested group that matches the type itself is both listed and searched.
	for (Entity* child : m_children.get())
	{
		if (const GroupEntity* group = checkedCast<GroupEntity>(child))
			group->getEntitiesOf(type, outEntities);
	}
	return int32_t(outEntities.size());
}

Ref<Entity> GroupEntity::getFirstEntityOf(const TypeInfo& type) const
{
	for (Entity* child : m_children.get())
	{
		if (child && isTypeOf(child->getTypeInfo(), type))
			return child;
	}
	return nullptr;
}

void GroupEntity::destroy()
{
	m_children.destroy();
}

void GroupEntity::update(const EntityUpdate* update)
{
	m_children.update(update);
}

}
