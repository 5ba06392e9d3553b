/*
 * Reads and writes an effect, binds what its layers need and builds running instances from it.
 * bind is strict and fails on a layer without an emitter, whereas createInstance passes over a
 * missing layer, so the gap shows only in bind's result.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/RefArrayMember.h"
#include "Resource/IResourceManager.h"
#include "Spray/BoundedArrayMember.h"
#include "Spray/Effect.h"
#include "Spray/EffectInstance.h"
#include "Spray/EffectLayerInstance.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.spray.Effect", 0, Effect, ISerializable)

bool Effect::serialize(ISerializer& serializer)
{
	return serializer >> Member<float>(L"duration", m_duration) &&
		serializer >> Member<float>(L"loopStart", m_loopStart) &&
		serializer >> Member<float>(L"loopEnd", m_loopEnd) &&
		serializer >> BoundedArrayMember<RefArrayMember<EffectLayer>>(L"layers", m_layers, MaxLayers);
}

bool Effect::bind(resource::IResourceManager* resourceManager)
{
	if (!resourceManager)
		return false;
	for (EffectLayer* layer : m_layers)
	{
		Emitter* emitter = layer ? layer->getEmitter() : nullptr;
		if (!emitter)
			return false;
		if (!resourceManager->bind(emitter->getShader()) || !emitter->getShader().validate())
			return false;
		// A source is optional, but one that is present must bind. An effect without layers binds
		// successfully.
		if (emitter->getSource() && !emitter->getSource()->bind(resourceManager))
			return false;
	}
	return true;
}

Ref<EffectInstance> Effect::createInstance()
{
	Ref<EffectInstance> instance = new EffectInstance(this);
	for (EffectLayer* layer : m_layers)
	{
		if (!layer)
			continue;
		// A layer that yields no instance is left out, so positions in the instance need not match
		// those in m_layers.
		if (Ref<EffectLayerInstance> layerInstance = layer->createInstance())
			instance->addLayer(layerInstance);
	}
	return instance;
}

}
