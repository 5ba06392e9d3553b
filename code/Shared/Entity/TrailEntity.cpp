/*
 * Keeps a short queue of positions that grows at the back and is shortened from the front.
 * Reporting, ageing and copying take the same lock, so a reader gets points and head from one
 * moment. The head follows each report, while a point is stored only after enough movement.
 */
#include "Core/Thread/ScopedLock.h"
#include "Shared/Entity/TrailEntity.h"
#include "World/Entity/EntityUpdate.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.TrailEntity", TrailEntity, world::Entity)

TrailEntity::TrailEntity(const resource::ResourceRef<render::Shader>& shader, float minDistance, float width)
:	m_shader(shader)
,	m_minDistance(minDistance)
,	m_width(width)
{
}

void TrailEntity::addPosition(const Vector4& position)
{
	ScopedLock lock(m_lock);
	m_head = position;
	if (!m_points.empty())
	{
		const Vector4 last = m_points[m_points.size() - 1].asDirection();
		if (length3(position - last) < m_minDistance)
			return;
	}
	// With w cleared the new point starts at age 0.
	m_points.push_back(position.asDirection());
	if (m_points.size() > MaxPoints)
	{
		// Shifting down by one drops the oldest: 20 points become 19, still in order of age.
		for (uint32_t i = 1; i < m_points.size(); ++i)
			m_points[i - 1] = m_points[i];
		m_points.resize(m_points.size() - 1);
	}
}

void TrailEntity::update(const world::EntityUpdate* update)
{
	ScopedLock lock(m_lock);
	if (m_points.empty())
		return;
	const float deltaTime = update->getDeltaTime();
	for (Vector4& point : m_points)
		point.w += deltaTime;
	if (m_points[0].w > 0.5f)
	{
		for (uint32_t i = 1; i < m_points.size(); ++i)
			m_points[i - 1] = m_points[i];
		m_points.resize(m_points.size() - 1);
	}
}

void TrailEntity::getPoints(AlignedArray<Vector4>& outPoints) const
{
	ScopedLock lock(m_lock);
	outPoints.clear();
	for (const Vector4& point : m_points)
		outPoints.push_back(point);
	// The newest stored point may lag behind by up to the minimum distance, so the copy ends at
	// the head instead.
	if (!outPoints.empty())
		outPoints[outPoints.size() - 1] = m_head.asDirection();
}

}
