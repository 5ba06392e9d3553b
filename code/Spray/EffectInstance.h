#pragma once

#include "Core/Math/Aabb.h"
#include "Core/Math/Plane.h"
#include "Core/Math/Transform.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"
#include "Spray/EmitterUpdateContext.h"

namespace korvane::spray
{

class Effect;
class EffectLayerInstance;
class PointRenderer;

//! The running state of an effect: its clock, looping, the layer instances and their joint box.
class EffectInstance : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit EffectInstance(Effect* effect);

	~EffectInstance() override;

	//! Appended by Effect::createInstance.
	void addLayer(EffectLayerInstance* layerInstance);

	void update(EmitterUpdateContext& context, const Transform& transform, bool enable);

	void render(PointRenderer* pointRenderer, const Plane& cameraPlane);

	//! World space; empty until a layer's emitter has particles in its box.
	const Aabb& getBoundingBox() const { return m_boundingBox; }

	float getTime() const { return m_time; }

	Effect* getEffect() const { return m_effect; }

	const RefArray<EffectLayerInstance>& getLayers() const { return m_layers; }

private:
	Ref<Effect> m_effect;
	float m_time = 0.0f;
	bool m_loop;
	Aabb m_boundingBox;
	RefArray<EffectLayerInstance> m_layers;
};

}
