/*
 * Couples a body to its child entity, with the body as the authority on position. Transforms set
 * from outside go to both, while update copies the body's transform to the child.
 */
#include "Physics/Body.h"
#include "Physics/Entity/RigidEntity.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.RigidEntity", RigidEntity, world::SpatialEntity)

RigidEntity::RigidEntity(Body* body, world::SpatialEntity* entity)
	: m_body(body)
	, m_entity(entity)
{
}

RigidEntity::~RigidEntity()
{
	RigidEntity::destroy();
}

void RigidEntity::destroy()
{
	destroyAndRelease(m_body);
	destroyAndRelease(m_entity);
}

void RigidEntity::update(const world::EntityUpdate* update)
{
	// Without a child there is nothing to move or update; the body is not stepped here.
	if (!m_entity)
		return;
	if (m_body)
		m_entity->setTransform(m_body->getTransform());
	m_entity->update(update);
}

void RigidEntity::setTransform(const Transform& transform)
{
	if (m_body)
		m_body->setTransform(transform);
	if (m_entity)
		m_entity->setTransform(transform);
}

bool RigidEntity::getTransform(Transform& outTransform) const
{
	// The child's transform answers only when there is no body.
	if (m_body)
	{
		outTransform = m_body->getTransform();
		return true;
	}
	return m_entity ? m_entity->getTransform(outTransform) : false;
}

Aabb RigidEntity::getBoundingBox() const
{
	return m_entity ? m_entity->getBoundingBox() : Aabb();
}

}
