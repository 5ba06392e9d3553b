/*
 * Reads and writes the settings of an emitter and makes its running instances. An instance keeps a
 * reference to the emitter and looks the settings up as it runs. A setting changed later therefore
 * reaches instances that already exist.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/RefArrayMember.h"
#include "Render/Shader/ShaderGraph.h"
#include "Spray/BoundedArrayMember.h"
#include "Spray/Emitter.h"
#include "Spray/EmitterInstance.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.Emitter", 1, Emitter, ISerializable)

bool Emitter::serialize(ISerializer& serializer)
{
	if (!(serializer >> ObjectRefMember<Source>(L"source", m_source)))
		return false;
	if (!(serializer >> BoundedArrayMember<RefArrayMember<Modifier>>(L"modifiers", m_modifiers, MaxModifiers)))
		return false;

	// Stored as the GUID of the shader graph asset the shader is made from.
	Guid shader = m_shader.getGuid();
	if (!(serializer >> Member<Guid>(L"shader", shader, &render::ShaderGraph::getClassTypeInfo())))
		return false;
	m_shader = shader;

	if (!(serializer >> Member<float>(L"middleAge", m_middleAge)))
		return false;
	// Data of version 0 holds no warm-up, so the member keeps its value, which is 0 in a new
	// emitter.
	if (serializer.getVersion() >= 1)
		return serializer >> Member<float>(L"warmUp", m_warmUp);
	return true;
}

Ref<EmitterInstance> Emitter::createInstance()
{
	return new EmitterInstance(this);
}

}
