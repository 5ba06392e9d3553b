/*
 * Implements a node without inputs that stands for a shader parameter, known by name and type.
 * Both values are written and read by serialize, and the name doubles as the node's information
 * text.
 */
#include "Render/Shader/Uniform.h"

#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane::render
{
namespace
{

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Uniform", 0, Uniform, ImmutableNode)

Uniform::Uniform()
:	ImmutableNode(nullptr, OutputPins)
{
}

// Sets the name alone; the type stays PtScalar until serialize reads another.
Uniform::Uniform(const std::wstring& parameterName)
:	ImmutableNode(nullptr, OutputPins)
,	m_parameterName(parameterName)
{
}

std::wstring Uniform::getInformation() const
{
	return m_parameterName;
}

bool Uniform::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> Member<std::wstring>(L"parameterName", m_parameterName);
	serializer >> EnumMember<ParameterType>(L"type", m_type, ParameterTypeKeys);
	// A missing name or type does not fail the node; only the base class can.
	return true;
}

}
