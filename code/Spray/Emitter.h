#pragma once

#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Serialization/ISerializable.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"
#include "Spray/Modifier.h"
#include "Spray/Source.h"

namespace korvane::spray
{

class EmitterInstance;

//! A source, the modifiers applied in order, the shader the particles are drawn with and two timings.
class Emitter : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	//! More modifiers than this are refused when reading.
	static constexpr uint32_t MaxModifiers = 64;

	bool serialize(ISerializer& serializer) override;

	Ref<EmitterInstance> createInstance();

	Source* getSource() const { return m_source; }

	const RefArray<Modifier>& getModifiers() const { return m_modifiers; }

	resource::ResourceRef<render::Shader>& getShader() { return m_shader; }

	const resource::ResourceRef<render::Shader>& getShader() const { return m_shader; }

	float getMiddleAge() const { return m_middleAge; }

	float getWarmUp() const { return m_warmUp; }

	// Tools and tests build emitters in code.
	void setSource(Source* source) { m_source = source; }

	void addModifier(Modifier* modifier) { m_modifiers.push_back(modifier); }

	void setShader(const Guid& shader) { m_shader = shader; }

	void setMiddleAge(float middleAge) { m_middleAge = middleAge; }

	void setWarmUp(float warmUp) { m_warmUp = warmUp; }

private:
	Ref<Source> m_source;
	RefArray<Modifier> m_modifiers;
	resource::ResourceRef<render::Shader> m_shader;
	float m_middleAge = 0.2f;
	float m_warmUp = 0.0f;
};

}
