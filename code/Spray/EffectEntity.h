#pragma once

#include "Core/Math/Plane.h"
#include "Core/Ref.h"
#include "Resource/ResourceRef.h"
#include "Spray/Effect.h"
#include "Spray/EmitterUpdateContext.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::spray
{

class EffectInstance;
class PointRenderer;

/*! A particle effect placed in the world. Its first update that finds the effect creates the
 * running instance, a reloaded effect replaces it, and every update steps it by at most 1/30 s.
 * The entity never ends by itself: callers that spawn effects end them.
 */
class EffectEntity : public world::SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	//! Longest step an update advances the effect by.
	static constexpr float MaxDeltaTime = 1.0f / 30.0f;

	EffectEntity(const Transform& transform, resource::IResourceManager* resourceManager, const resource::ResourceRef<Effect>& effect);

	~EffectEntity() override;

	void destroy() override;

	void update(const world::EntityUpdate* update) override;

	void setTransform(const Transform& transform) override;

	bool getTransform(Transform& outTransform) const override;

	//! The instance's box in the entity's space; empty without particles.
	Aabb getBoundingBox() const override;

	//! The instance's box; empty without an instance.
	Aabb getWorldBoundingBox() const override;

	void render(const Plane& cameraPlane, PointRenderer* pointRenderer);

	//! False stops emission; particles still age and move.
	void setEnable(bool enable) { m_enable = enable; }

	bool isEnable() const { return m_enable; }

	EffectInstance* getEffectInstance() const { return m_effectInstance; }

	resource::ResourceRef<Effect>& getEffect() { return m_effect; }

private:
	Ref<resource::IResourceManager> m_resourceManager;
	Transform m_transform;
	resource::ResourceRef<Effect> m_effect;
	Ref<EffectInstance> m_effectInstance;
	EmitterUpdateContext m_context;
	bool m_enable = true;
};

}
