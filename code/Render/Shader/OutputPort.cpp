/*
 * Implements a graph node that ends a flow: it has one input, no outputs and a stored name.
 */
#include "Render/Shader/OutputPort.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Input", false },
	{ nullptr, false }
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.OutputPort", 0, OutputPort, ImmutableNode)

OutputPort::OutputPort()
:	ImmutableNode(InputPins, nullptr)
{
}

// Sets the name in code; a node made by the default constructor gets its name from serialize.
OutputPort::OutputPort(const std::wstring& name)
:	ImmutableNode(InputPins, nullptr)
,	m_name(name)
{
}

std::wstring OutputPort::getInformation() const
{
	return m_name;
}

bool OutputPort::serialize(ISerializer& serializer)
{
	// The inherited members come first, and if they fail the name is left untouched.
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> Member<std::wstring>(L"name", m_name);
	return true;
}

}
