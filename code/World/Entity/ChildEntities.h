#pragma once

#include "Core/RefArray.h"
#include "World/Entity/Entity.h"

namespace korvane::world
{

/*! The children of a group entity with the group's update order: removals asked for while the
 * group updates wait until its pass has ended. Shared by both group kinds.
 */
class ChildEntities
{
public:
	~ChildEntities();

	void add(Entity* entity);

	void remove(Entity* entity);

	//! Destroys every child in order, then lets them go; queued removals stay.
	void destroy();

	void update(const EntityUpdate* update);

	const RefArray<Entity>& get() const { return m_entities; }

	//! Appends the direct children of `type` or a derived type.
	void getOf(const TypeInfo& type, RefArray<Entity>& outEntities) const;

private:
	RefArray<Entity> m_entities;
	bool m_updating = false;
	RefArray<Entity> m_removeQueue;
};

}
