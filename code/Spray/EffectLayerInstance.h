#pragma once

#include "Core/Math/Aabb.h"
#include "Core/Math/Plane.h"
#include "Core/Math/Transform.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Spray/EmitterUpdateContext.h"

namespace korvane::spray
{

class EffectLayer;
class EmitterInstance;
class PointRenderer;

/*! Decides from the effect's clock whether the layer's emitter emits continuously, fires its one
 * burst or only lets its particles age.
 */
class EffectLayerInstance : public Object
{
	KORVANE_RTTI_CLASS;

public:
	EffectLayerInstance(EffectLayer* layer, EmitterInstance* emitterInstance);

	~EffectLayerInstance() override;

	//! time is the effect's time after its step.
	void update(EmitterUpdateContext& context, const Transform& transform, float time, bool enable);

	//! Draws only once time has reached the layer's start.
	void render(PointRenderer* pointRenderer, const Plane& cameraPlane, float time);

	//! The emitter instance's box.
	const Aabb& getBoundingBox() const;

	EffectLayer* getLayer() const { return m_layer; }

	EmitterInstance* getEmitterInstance() const { return m_emitterInstance; }

private:
	Ref<EffectLayer> m_layer;
	Ref<EmitterInstance> m_emitterInstance;
	float m_start;
	float m_end;
	bool m_fired = false;
};

}
