/*
 * Runs one instance of an effect and forwards time, transform and enable flag to it. Everything
 * starts from update: until it has created the instance, the boxes are empty and render does
 * nothing. A new transform reaches the instance only with the next update. After destroy, update
 * returns without creating anything.
 */
#include <algorithm>
#include "Resource/IResourceManager.h"
#include "Spray/EffectEntity.h"
#include "Spray/EffectInstance.h"
#include "World/Entity/EntityUpdate.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.spray.EffectEntity", EffectEntity, world::SpatialEntity)

EffectEntity::EffectEntity(const Transform& transform, resource::IResourceManager* resourceManager, const resource::ResourceRef<Effect>& effect)
:	m_resourceManager(resourceManager)
,	m_transform(transform)
,	m_effect(effect)
{
}

EffectEntity::~EffectEntity() = default;

void EffectEntity::destroy()
{
	m_effectInstance = nullptr;
	m_effect = resource::ResourceRef<Effect>();
	m_resourceManager = nullptr;
}

void EffectEntity::update(const world::EntityUpdate* update)
{
	// Validating takes the handle's current object, so a reload shows as a change of object.
	Ref<Effect> cached = m_effect.get();
	// cached holds a reference across this call, so the old object cannot be freed and its address
	// reused while the two are compared.
	m_effect.validate();
	if (!cached || m_effect.get() != cached || !m_effectInstance)
	{
		// An unchanged effect that merely lacks an instance skips the bind and goes straight to
		// creation.
		if (m_effect.get() != cached || !cached)
		{
			if (!m_resourceManager || !m_resourceManager->bind(m_effect) || !m_effect.validate())
				return;
		}
		m_effectInstance = m_effect.get()->createInstance();
	}

	// A step that is not a number, or negative, stands still.
	const float deltaTime = update ? update->getDeltaTime() : 0.0f;
	// NaN fails the comparison and gives 0, whereas std::min alone would let it through; a step of
	// 0.1 s becomes 1/30 s.
	m_context.deltaTime = deltaTime > 0.0f ? std::min(deltaTime, MaxDeltaTime) : 0.0f;

	if (m_effectInstance)
		m_effectInstance->update(m_context, m_transform, m_enable);
}

void EffectEntity::setTransform(const Transform& transform)
{
	m_transform = transform;
}

bool EffectEntity::getTransform(Transform& outTransform) const
{
	outTransform = m_transform;
	return true;
}

Aabb EffectEntity::getBoundingBox() const
{
	const Aabb worldBox = getWorldBoundingBox();
	if (worldBox.empty())
		return Aabb();
	return worldBox.transform(m_transform.inverse());
}

Aabb EffectEntity::getWorldBoundingBox() const
{
	return m_effectInstance ? m_effectInstance->getBoundingBox() : Aabb();
}

void EffectEntity::render(const Plane& cameraPlane, PointRenderer* pointRenderer)
{
	if (m_effectInstance)
		m_effectInstance->render(pointRenderer, cameraPlane);
}

}
