/*
 * Maps the effect's clock to calls on one emitter instance, either over a span or as a single
 * burst.
 */
#include "Spray/EffectLayer.h"
#include "Spray/EffectLayerInstance.h"
#include "Spray/EmitterInstance.h"

namespace korvane::spray
{
namespace
{

// A layer whose span is no longer than this emits once.
constexpr float BurstSpan = 0.01f;

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.spray.EffectLayerInstance", EffectLayerInstance, Object)

EffectLayerInstance::EffectLayerInstance(EffectLayer* layer, EmitterInstance* emitterInstance)
:	m_layer(layer)
,	m_emitterInstance(emitterInstance)
,	m_start(layer->getTime())
,	m_end(layer->getTime() + layer->getDuration())
{
}

EffectLayerInstance::~EffectLayerInstance() = default;

void EffectLayerInstance::update(EmitterUpdateContext& context, const Transform& transform, float time, bool enable)
{
	// A start of 2 s with a duration of 0.5 s ends at 2.5 s, above 2.01 s, and emits continuously;
	// a duration of 0.005 s makes a burst.
	if (m_end > m_start + BurstSpan)
	{
		// Before the start neither branch runs, so the emitter's warm-up waits too; past the end
		// emission is off but particles go on ageing.
		if (time >= m_start && time <= m_end)
			m_emitterInstance->update(context, transform, enable, false);
		else if (time > m_end)
			m_emitterInstance->update(context, transform, false, false);
		return;
	}

	// The end is not tested, so a step that jumps over the whole short span still fires.
	if (time >= m_start && !m_fired)
	{
		m_emitterInstance->update(context, transform, enable, true);
		// Also without emission: a burst missed while disabled is not repeated.
		m_fired = true;
	}
	else if (time > m_end)
		m_emitterInstance->update(context, transform, false, false);
}

void EffectLayerInstance::render(PointRenderer* pointRenderer, const Plane& cameraPlane, float time)
{
	if (time >= m_start)
		m_emitterInstance->render(pointRenderer, cameraPlane);
}

const Aabb& EffectLayerInstance::getBoundingBox() const
{
	return m_emitterInstance->getBoundingBox();
}

}
