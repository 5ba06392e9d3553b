/*
 * Runs a group of jointed rigid entities as one. Updates and moves are passed on to the children,
 * while the entity keeps its own transform as the frame for moves and for the bounding box. Once
 * destroyed, both arrays are empty and these calls reach no child.
 */
#include "Physics/Entity/ArticulatedEntity.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.ArticulatedEntity", ArticulatedEntity, world::SpatialEntity)

ArticulatedEntity::ArticulatedEntity(const Transform& transform, const RefArray<RigidEntity>& entities, const RefArray<Joint>& joints)
	: m_transform(transform)
	, m_entities(entities)
	, m_joints(joints)
{
}

ArticulatedEntity::~ArticulatedEntity()
{
	// After an earlier destroy the arrays are empty, so this second call does nothing.
	ArticulatedEntity::destroy();
}

void ArticulatedEntity::destroy()
{
	for (Joint* joint : m_joints)
	{
		if (joint)
			joint->destroy();
	}
	m_joints.clear();
	for (RigidEntity* entity : m_entities)
	{
		if (entity)
			entity->destroy();
	}
	m_entities.clear();
}

void ArticulatedEntity::update(const world::EntityUpdate* update)
{
	for (RigidEntity* entity : m_entities)
	{
		if (entity)
			entity->update(update);
	}
}

void ArticulatedEntity::setTransform(const Transform& transform)
{
	// Must be taken before m_transform changes. Without rotation, moving the entity from x 2 to x
	// 5 gives a shift of 3, so a child at x 4 goes to x 7.
	const Transform delta = transform * m_transform.inverse();
	for (RigidEntity* entity : m_entities)
	{
		Transform t;
		if (entity && entity->getTransform(t))
			entity->setTransform(delta * t);
	}
	m_transform = transform;
}

bool ArticulatedEntity::getTransform(Transform& outTransform) const
{
	outTransform = m_transform;
	return true;
}

Aabb ArticulatedEntity::getBoundingBox() const
{
	Aabb box;
	const Transform inverse = m_transform.inverse();
	for (RigidEntity* entity : m_entities)
	{
		if (!entity)
			continue;
		const Aabb world = entity->getWorldBoundingBox();
		if (world.empty())
			continue;
		const Aabb local = world.transform(inverse);
		if (!local.empty())
			box.grow(local);
	}
	return box;
}

}
