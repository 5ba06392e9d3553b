#pragma once

#include <map>
#include <vector>
#include "World/Entity/Entity.h"
#include "World/Entity/IEntityManager.h"

namespace korvane::world
{

/*! Entries of one exact entity type lie together, in insertion order, so that lookups by type
 * and index are a range access.
 */
class EntityManager : public IEntityManager
{
	KORVANE_RTTI_CLASS;

public:
	void insertEntity(const std::wstring& name, Entity* entity) override;

	void addEntity(const std::wstring& name, Entity* entity) override;

	void removeEntity(Entity* entity) override;

	int32_t getEntitiesOf(const TypeInfo& type, RefArray<Entity>& outEntities) const override;

	int32_t getEntityCount(const TypeInfo& type) const override;

	Ref<Entity> getEntity(const TypeInfo& type, const std::wstring& name) const override;

	Ref<Entity> getEntity(const TypeInfo& type, uint32_t index) const override;

private:
	struct Entry
	{
		std::wstring name;
		Ref<Entity> entity;
	};

	struct Range
	{
		uint32_t first;
		uint32_t count;
	};

	std::vector<Entry> m_entities;
	std::map<const TypeInfo*, Range> m_typeRanges;

	//! Index of the entity's entry within its range, or -1.
	int32_t find(const Range& range, const Entity* entity) const;
};

}
