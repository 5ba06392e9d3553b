#pragma once

#include "Core/RefArray.h"
#include "World/Entity/ChildEntities.h"
#include "World/Entity/Entity.h"

namespace korvane::world
{

//! Owns child entities and updates them in insertion order.
class GroupEntity : public Entity
{
	KORVANE_RTTI_CLASS;

public:
	~GroupEntity() override;

	void addEntity(Entity* entity);

	//! While the group updates, the removal waits until the pass has ended.
	void removeEntity(Entity* entity);

	const RefArray<Entity>& getEntities() const { return m_children.get(); }

	//! Appends the children of `type` or a derived type, then searches nested groups; answers the output's size.
	int32_t getEntitiesOf(const TypeInfo& type, RefArray<Entity>& outEntities) const;

	//! The first direct child of `type` or a derived type, or null.
	Ref<Entity> getFirstEntityOf(const TypeInfo& type) const;

	void destroy() override;

	void update(const EntityUpdate* update) override;

private:
	ChildEntities m_children;
};

}
