/*
 * Stores a layer's span and emitter, and makes the running counterpart that pairs the layer with a
 * new instance of that emitter.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Spray/EffectLayer.h"
#include "Spray/EffectLayerInstance.h"
#include "Spray/EmitterInstance.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.EffectLayer", 0, EffectLayer, ISerializable)

bool EffectLayer::serialize(ISerializer& serializer)
{
	// The chain stops at the first member that fails, so the ones after it are not touched.
	return serializer >> Member<float>(L"time", m_time) &&
		serializer >> Member<float>(L"duration", m_duration) &&
		serializer >> ObjectRefMember<Emitter>(L"emitter", m_emitter);
}

Ref<EffectLayerInstance> EffectLayer::createInstance()
{
	if (!m_emitter)
		return nullptr;
	Ref<EmitterInstance> emitterInstance = m_emitter->createInstance();
	if (!emitterInstance)
		return nullptr;
	return new EffectLayerInstance(this, emitterInstance);
}

}
