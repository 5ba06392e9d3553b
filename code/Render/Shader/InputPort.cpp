/*
 * Defines an input-free node that stands for a named entry and feeds its output to the nodes
 * behind it. The name doubles as the information text.
 */
#include "Render/Shader/InputPort.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::render
{
namespace
{

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.InputPort", 1, InputPort, ImmutableNode)

InputPort::InputPort()
:	ImmutableNode(nullptr, OutputPins)
{
}

InputPort::InputPort(const std::wstring& name)
:	ImmutableNode(nullptr, OutputPins)
,	m_name(name)
{
}

std::wstring InputPort::getInformation() const
{
	return m_name;
}

bool InputPort::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> Member<std::wstring>(L"name", m_name);
	if (serializer.getVersion() >= 1)
	{
		// These three came with version 1; for version 0 data they are skipped and a new node
		// keeps the header's defaults.
		serializer >> Member<bool>(L"connectable", m_connectable);
		serializer >> Member<bool>(L"optional", m_optional);
		serializer >> Member<float>(L"defaultValue", m_defaultValue);
	}
	return true;
}

}
