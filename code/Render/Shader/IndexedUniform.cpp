/*
 * Defines a node that reads one element of a named parameter array. The element index arrives
 * through a pin, while the array's name, element type and length are settings saved with the node.
 * The constructors can set only the name; type and length change through serialize().
 */
#include "Render/Shader/IndexedUniform.h"

#include "Core/Io/StringOutputStream.h"
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Index", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

// No textures: an array of them has no registers.
const EnumMember<ParameterType>::Key IndexedTypeKeys[] = {
	{ L"PtScalar", PtScalar },
	{ L"PtVector", PtVector },
	{ L"PtMatrix", PtMatrix },
	{ nullptr, PtScalar }
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.IndexedUniform", 0, IndexedUniform, ImmutableNode)

IndexedUniform::IndexedUniform()
:	ImmutableNode(InputPins, OutputPins)
{
}

IndexedUniform::IndexedUniform(const std::wstring& parameterName)
:	ImmutableNode(InputPins, OutputPins)
,	m_parameterName(parameterName)
{
}

std::wstring IndexedUniform::getInformation() const
{
	// A parameter named "Weights" with length 8 shows as "Weights[8]"; a new unnamed node shows as
	// "[0]".
	return m_parameterName + L"[" + toString(m_length) + L"]";
}

bool IndexedUniform::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> Member<std::wstring>(L"parameterName", m_parameterName);
	// Uses the key table above, so a type outside its three entries leaves m_type as it was.
	serializer >> EnumMember<ParameterType>(L"type", m_type, IndexedTypeKeys);
	serializer >> Member<int32_t>(L"length", m_length);
	return true;
}

}
