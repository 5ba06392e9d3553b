/*
 * Defines a node that has two required inputs and carries a parameter name, which is also its
 * information text. Both constructors build the same pins and differ only in whether the name
 * starts empty.
 */
#include "Render/Shader/Branch.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"True", false },
	{ L"False", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Branch", 0, Branch, ImmutableNode)

Branch::Branch()
:	ImmutableNode(InputPins, OutputPins)
{
}

Branch::Branch(const std::wstring& parameterName)
:	ImmutableNode(InputPins, OutputPins)
,	m_parameterName(parameterName)
{
}

std::wstring Branch::getInformation() const
{
	return m_parameterName;
}

bool Branch::serialize(ISerializer& serializer)
{
	// The base part comes first; its failure is the only one returned.
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> Member<std::wstring>(L"parameterName", m_parameterName);
	return true;
}

}
