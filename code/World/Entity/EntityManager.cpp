/*
 * Files entities by exact type in one flat array, with a first index and a count for each type in
 * m_typeRanges. Ranges never overlap, so inserting into or erasing from one has to shift the start
 * of those behind it. addEntity skips an entity that is already filed, while insertEntity files it
 * again.
 */
#include "World/Entity/EntityManager.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.EntityManager", EntityManager, IEntityManager)

void EntityManager::insertEntity(const std::wstring& name, Entity* entity)
{
	// Nothing to file a null entity under: it has no type.
	if (!entity)
		return;

	const TypeInfo* type = &entity->getTypeInfo();
	auto it = m_typeRanges.find(type);
	if (it == m_typeRanges.end())
	{
		// A new type starts at the end of the array, so no other range has to move.
		m_typeRanges[type] = Range{ uint32_t(m_entities.size()), 1 };
		m_entities.push_back(Entry{ name, entity });
		return;
	}

	const uint32_t end = it->second.first + it->second.count;
	m_entities.insert(m_entities.begin() + end, Entry{ name, entity });
	// With A at first 0, count 2 and B at first 2, count 3, a new A entry goes in at index 2; B
	// then starts at 3 and A's count becomes 3.
	for (auto& [otherType, range] : m_typeRanges)
	{
		if (otherType != type && range.first >= end)
			++range.first;
	}
	++it->second.count;
}

void EntityManager::addEntity(const std::wstring& name, Entity* entity)
{
	if (!entity)
		return;
	auto it = m_typeRanges.find(&entity->getTypeInfo());
	if (it != m_typeRanges.end() && find(it->second, entity) >= 0)
		return;
	insertEntity(name, entity);
}

void EntityManager::removeEntity(Entity* entity)
{
	if (!entity)
		return;
	auto it = m_typeRanges.find(&entity->getTypeInfo());
	if (it == m_typeRanges.end() || it->second.count == 0)
		return;
	const int32_t index = find(it->second, entity);
	if (index < 0)
		return;

	// Taken before the count drops: ranges that start at or after the old end move back by one.
	const uint32_t end = it->second.first + it->second.count;
	m_entities.erase(m_entities.begin() + index);
	for (auto& [otherType, range] : m_typeRanges)
	{
		if (otherType != it->first && range.first >= end)
			--range.first;
	}
	// The range stays in the map even at count 0, which is why other methods test the count as
	// well as the lookup.
	--it->second.count;
}

int32_t EntityManager::getEntitiesOf(const TypeInfo& type, RefArray<Entity>& outEntities) const
{
	// Types come out in the order of their addresses in the map; only within one type is insertion
	// order kept.
	for (const auto& [entityType, range] : m_typeRanges)
	{
		if (!isTypeOf(*entityType, type))
			continue;
		for (uint32_t i = range.first; i < range.first + range.count; ++i)
			outEntities.push_back(m_entities[i].entity);
	}
	// Results are appended, so this size includes whatever the caller already had in the array.
	return int32_t(outEntities.size());
}

int32_t EntityManager::getEntityCount(const TypeInfo& type) const
{
	// Counts the exact type only; entities of derived types are left out, unlike in getEntitiesOf.
	auto it = m_typeRanges.find(&type);
	return it != m_typeRanges.end() ? int32_t(it->second.count) : 0;
}

Ref<Entity> EntityManager::getEntity(const TypeInfo& type, const std::wstring& name) const
{
	auto it = m_typeRanges.find(&type);
	if (it == m_typeRanges.end())
		return nullptr;
	// When names repeat within a type, the entry added first is returned.
	for (uint32_t i = it->second.first; i < it->second.first + it->second.count; ++i)
	{
		if (m_entities[i].name == name)
			return m_entities[i].entity;
	}
	return nullptr;
}

Ref<Entity> EntityManager::getEntity(const TypeInfo& type, uint32_t index) const
{
	auto it = m_typeRanges.find(&type);
	if (it == m_typeRanges.end() || index >= it->second.count)
		return nullptr;
	return m_entities[it->second.first + index].entity;
}

int32_t EntityManager::find(const Range& range, const Entity* entity) const
{
	for (uint32_t i = range.first; i < range.first + range.count; ++i)
	{
		if (m_entities[i].entity.ptr() == entity)
			return int32_t(i);
	}
	return -1;
}

}
