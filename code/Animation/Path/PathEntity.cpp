/*
 * Moves an inner entity along a path in step with the world's updates. Each update advances the
 * time, samples the path there and only then places and updates the inner entity. Setting the
 * transform just stores it, so the inner entity follows at the next update.
 */
#include "Animation/Path/PathEntity.h"
#include "World/Entity/EntityUpdate.h"

namespace korvane::animation
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.animation.PathEntity", PathEntity, world::SpatialEntity)

PathEntity::PathEntity(const Transform& transform, const TransformPath& path, TimeMode timeMode, world::SpatialEntity* entity)
:	m_transform(transform)
,	m_path(path)
,	m_timeMode(timeMode)
,	m_entity(entity)
{
}

void PathEntity::destroy()
{
	destroyAndRelease(m_entity);
}

void PathEntity::update(const world::EntityUpdate* update)
{
	if (!m_entity)
		return;

	const AlignedArray<TransformPath::Key>& keys = m_path.getKeys();
	const float first = keys.empty() ? 0.0f : keys.front().T;
	const float last = keys.empty() ? 0.0f : keys.back().T;

	if (m_timeMode != TmManual)
	{
		m_time += (update ? update->getDeltaTime() : 0.0f) * m_timeDirection;
		switch (m_timeMode)
		{
		case TmOnce:
			if (m_time > last)
			{
				m_time = last;
				// A zero direction stops the clock for good: later updates add nothing and the
				// last frame stays.
				m_timeDirection = 0.0f;
			}
			break;
		case TmLoop:
			// The overshoot is dropped: a loop starts again at 0.
			if (m_time > last)
				m_time = 0.0f;
			break;
		case TmPingPong:
			if (m_time > last)
			{
				// Overshoot is dropped at both ends. With a last key at 4, a step from 3.9 to 4.2
				// is set back to 4 and the next step runs backwards.
				m_time = last;
				m_timeDirection = -1.0f;
			}
			else if (m_time < 0.0f)
			{
				m_time = 0.0f;
				m_timeDirection = 1.0f;
			}
			break;
		default:
			break;
		}
	}

	const Transform frame = m_path.evaluate(m_time, first + last, m_timeMode == TmLoop).transform();
	// The path's frame is relative to this entity, so it goes on the right. Placing comes before
	// updating so that the inner update sees the new position.
	m_entity->setTransform(m_transform * frame);
	m_entity->update(update);
}

void PathEntity::setTransform(const Transform& transform)
{
	m_transform = transform;
}

bool PathEntity::getTransform(Transform& outTransform) const
{
	outTransform = m_transform;
	return true;
}

Aabb PathEntity::getBoundingBox() const
{
	return m_entity ? m_entity->getBoundingBox() : Aabb();
}

}
