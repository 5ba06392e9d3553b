#pragma once

#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Serialization/ISerializable.h"
#include "Spray/EffectLayer.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::spray
{

class EffectInstance;

/*! A particle effect as authored: timed layers, each an emitter over a span, and an optional
 * loop. Shared by every entity that shows it and never changed while the game runs; the running
 * state belongs to the instances it creates.
 */
class Effect : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	//! More layers than this are refused when reading.
	static constexpr uint32_t MaxLayers = 256;

	bool serialize(ISerializer& serializer) override;

	/*! Binds the shader and source resources of every layer's emitter, in layer order; false at
	 * the first layer without emitter, shader or source resource (later layers stay unbound).
	 */
	bool bind(resource::IResourceManager* resourceManager);

	Ref<EffectInstance> createInstance();

	//! Not read by the effect itself; callers bound the life of spawned effects with it.
	float getDuration() const { return m_duration; }

	float getLoopStart() const { return m_loopStart; }

	float getLoopEnd() const { return m_loopEnd; }

	const RefArray<EffectLayer>& getLayers() const { return m_layers; }

	// Tools and tests build effects in code.
	void setDuration(float duration) { m_duration = duration; }

	void setLoop(float loopStart, float loopEnd)
	{
		m_loopStart = loopStart;
		m_loopEnd = loopEnd;
	}

	void addLayer(EffectLayer* layer) { m_layers.push_back(layer); }

private:
	float m_duration = 0.0f;
	float m_loopStart = 0.0f;
	float m_loopEnd = 0.0f;
	RefArray<EffectLayer> m_layers;
};

}
