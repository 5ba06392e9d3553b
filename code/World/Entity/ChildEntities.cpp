#include "World/Entity/ChildEntities.h"

namespace korvane::world
{

ChildEntities::~ChildEntities()
{
	destroy();
	m_removeQueue.clear();
}

void ChildEntities::add(Entity* entity)
{
	m_entities.push_back(entity);
}

void ChildEntities::remove(Entity* entity)
{
	if (m_updating)
	{
		m_removeQueue.push_back(entity);
		return;
	}
	m_entities.remove(entity);
}

void ChildEntities::destroy()
{
	for (uint32_t i = 0; i < m_entities.size(); ++i)
	{
		if (m_entities[i])
			m_entities[i]->destroy();
	}
	m_entities.clear();
}

void ChildEntities::update(const EntityUpdate* update)
{
	const bool wasUpdating = m_updating;
	m_updating = true;
	// By index: children added by a child's update are updated in the same pass.
	for (uint32_t i = 0; i < m_entities.size(); ++i)
	{
		// Hold the child: its update may not remove it, but an outer owner might let go of the group.
		Ref<Entity> child = m_entities[i];
		if (child)
			child->update(update);
	}
	m_updating = wasUpdating;

	if (m_removeQueue.size() > 0)
	{
		RefArray<Entity> queue;
		queue.swap(m_removeQueue);
		for (uint32_t i = 0; i < queue.size(); ++i)
			remove(queue[i]);
	}
}

void ChildEntities::getOf(const TypeInfo& type, RefArray<Entity>& outEntities) const
{
	for (uint32_t i = 0; i < m_entities.size(); ++i)
	{
		Entity* child = m_entities[i];
		if (child && isTypeOf(child->getTypeInfo(), type))
			outEntities.push_back(child);
	}
}

}
