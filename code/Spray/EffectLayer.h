#pragma once

#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"
#include "Spray/Emitter.h"

namespace korvane::spray
{

class EffectLayerInstance;

//! One emitter over a span of the effect's time; a span of 0.01 s or less emits once.
class EffectLayer : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	EffectLayer() = default;

	EffectLayer(float time, float duration, Emitter* emitter) : m_time(time), m_duration(duration), m_emitter(emitter) {}

	bool serialize(ISerializer& serializer) override;

	//! Null without an emitter.
	Ref<EffectLayerInstance> createInstance();

	//! Start, seconds from the start of the effect.
	float getTime() const { return m_time; }

	float getDuration() const { return m_duration; }

	Emitter* getEmitter() const { return m_emitter; }

private:
	float m_time = 0.0f;
	float m_duration = 0.0f;
	Ref<Emitter> m_emitter;
};

}
