/*
 * Stores a placement and half sizes and tests a ball against them, while its update and render do
 * nothing.
 */
#include "Shared/Entity/VolumeTriggerEntity.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.VolumeTriggerEntity", VolumeTriggerEntity, GameEntity)

VolumeTriggerEntity::VolumeTriggerEntity(const resource::ResourceRef<script::IScriptContext>& script, GameEntityResources* resources,
	const Transform& transform, const Vector4& extent)
:	GameEntity(script, resources)
,	m_translation(transform.getTranslation())
,	m_rotation(transform.getRotation())
,	m_extent(extent)
{
}

VolumeTriggerEntity::~VolumeTriggerEntity() = default;

void VolumeTriggerEntity::update(const world::EntityUpdate*)
{
}

void VolumeTriggerEntity::setTransform(const Transform& transform)
{
	m_translation = transform.getTranslation();
	m_rotation = transform.getRotation();
}

bool VolumeTriggerEntity::getTransform(Transform& outTransform) const
{
	outTransform = Transform(m_translation, m_rotation);
	return true;
}

Aabb VolumeTriggerEntity::getBoundingBox() const
{
	// The box is in the trigger's own frame: neither translation nor rotation is applied to it.
	return Aabb(-m_extent, m_extent);
}

void VolumeTriggerEntity::render(world::WorldContext*, world::WorldRenderView*)
{
}

bool VolumeTriggerEntity::isTouching(const Vector4& centre, float radius) const
{
	const Aabb box = getBoundingBox();
	const float halfSize = (box.mx.x - box.mn.x) * 0.5f;
	// The test treats the trigger as a sphere around its position, so rotation plays no part. With
	// an x extent of 1 and a radius of 0.5, a ball 1.5 away gives 0 and still touches.
	return length3(centre - m_translation) - radius - halfSize <= 0.0f;
}

}
