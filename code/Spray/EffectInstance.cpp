/*
 * Drives the layers of an effect from one shared clock. An update steps the clock first, then
 * hands the new time to the layers and joins their boxes. Rendering uses the time left by the last
 * update.
 */
#include "Spray/Effect.h"
#include "Spray/EffectInstance.h"
#include "Spray/EffectLayerInstance.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.spray.EffectInstance", EffectInstance, Object)

EffectInstance::EffectInstance(Effect* effect)
:	m_effect(effect)
,	m_loop(effect->getLoopEnd() > effect->getLoopStart())
{
}

EffectInstance::~EffectInstance() = default;

void EffectInstance::addLayer(EffectLayerInstance* layerInstance)
{
	m_layers.push_back(layerInstance);
}

void EffectInstance::update(EmitterUpdateContext& context, const Transform& transform, bool enable)
{
	m_time += context.deltaTime;
	// The overshoot is dropped: with a loop from 1 s to 3 s, a step to 3.05 s restarts at exactly
	// 1 s.
	if (m_loop && m_time >= m_effect->getLoopEnd())
		m_time = m_effect->getLoopStart();

	m_boundingBox = Aabb();
	for (EffectLayerInstance* layer : m_layers)
	{
		layer->update(context, transform, m_time, enable);
		const Aabb& box = layer->getBoundingBox();
		if (!box.empty())
			m_boundingBox.grow(box);
	}
}

void EffectInstance::render(PointRenderer* pointRenderer, const Plane& cameraPlane)
{
	for (EffectLayerInstance* layer : m_layers)
		layer->render(pointRenderer, cameraPlane, m_time);
}

}
