/*
 * Implements a group whose children keep their transforms in the same space as the group itself,
 * not relative to it. Moving the group therefore rewrites each placed child, and the group's
 * bounds convert children back into group space. Child storage, updates and destruction are left
 * to m_children.
 */
#include "World/Entity/SpatialGroupEntity.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.SpatialGroupEntity", SpatialGroupEntity, SpatialEntity)

SpatialGroupEntity::SpatialGroupEntity(const Transform& transform)
:	m_transform(transform)
{
}

SpatialGroupEntity::~SpatialGroupEntity()
{
	destroy();
}

void SpatialGroupEntity::addEntity(Entity* entity)
{
	m_children.add(entity);
}

void SpatialGroupEntity::removeEntity(Entity* entity)
{
	m_children.remove(entity);
}

int32_t SpatialGroupEntity::getEntitiesOf(const TypeInfo& type, RefArray<Entity>& outEntities) const
{
	m_children.getOf(type, outEntities);
	// Counts what the caller's array already held as well as the entities found here.
	return int32_t(outEntities.size());
}

void SpatialGroupEntity::destroy()
{
	m_children.destroy();
}

void SpatialGroupEntity::update(const EntityUpdate* update)
{
	m_children.update(update);
}

void SpatialGroupEntity::setTransform(const Transform& transform)
{
	// Taken before m_transform changes, since it turns a child's transform into one relative to
	// the group. Moving a group from x = 10 to x = 20 takes a child from 12 to 22.
	const Transform inverseOld = m_transform.inverse();
	for (Entity* child : m_children.get())
	{
		SpatialEntity* spatial = checkedCast<SpatialEntity>(child);
		if (!spatial)
			continue;
		Transform childTransform;
		if (spatial->getTransform(childTransform))
			spatial->setTransform(transform * inverseOld * childTransform);
	}
	m_transform = transform;
}

bool SpatialGroupEntity::getTransform(Transform& outTransform) const
{
	outTransform = m_transform;
	return true;
}

Aabb SpatialGroupEntity::getBoundingBox() const
{
	const Transform inverseGroup = m_transform.inverse();
	Aabb result;
	for (Entity* child : m_children.get())
	{
		const SpatialEntity* spatial = checkedCast<SpatialEntity>(child);
		if (!spatial)
			continue;
		const Aabb childBox = spatial->getBoundingBox();
		if (childBox.empty())
			continue;
		// A child without a transform counts as placed at the identity.
		Transform childTransform = Transform::identity();
		spatial->getTransform(childTransform);
		// Into group space: a group at x = 10 with a child at x = 12 sees the child's box around x
		// = 2.
		const Aabb moved = childBox.transform(inverseGroup * childTransform);
		if (!moved.empty())
			result.grow(moved);
	}
	return result;
}

}
