/*
 * Counts a lifetime down with each update and leaves its group when it runs out, while the wrapped
 * entity answers for placement and bounds; without one, there is no transform and the box is a
 * default one.
 */
#include "Shared/Entity/TransientEntity.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/GroupEntity.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.TransientEntity", TransientEntity, world::SpatialEntity)

TransientEntity::TransientEntity(world::GroupEntity* group, world::SpatialEntity* entity, float lifetime)
:	m_group(group)
,	m_entity(entity)
,	m_lifetime(lifetime)
{
}

TransientEntity::~TransientEntity() = default;

void TransientEntity::update(const world::EntityUpdate* update)
{
	// The group may let go of this entity at once when it is not updating.
	Ref<TransientEntity> self(this);
	m_lifetime -= update->getDeltaTime();
	// Exactly 0 counts as over: a lifetime of 1.0 in steps of 0.5 ends in the second update.
	if (m_lifetime <= 0.0f && m_group)
		m_group->removeEntity(this);
	if (m_entity)
		m_entity->update(update);
}

void TransientEntity::setTransform(const Transform& transform)
{
	if (m_entity)
		m_entity->setTransform(transform);
}

bool TransientEntity::getTransform(Transform& outTransform) const
{
	return m_entity ? m_entity->getTransform(outTransform) : false;
}

Aabb TransientEntity::getBoundingBox() const
{
	return m_entity ? m_entity->getBoundingBox() : Aabb();
}

}
