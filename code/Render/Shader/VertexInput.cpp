/*
 * Implements a node without inputs that names one vertex element by name, usage, data type and
 * index. All four are serialized after the base class, and the name also serves as the information
 * text.
 */
#include "Render/Shader/VertexInput.h"

#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane::render
{
namespace
{

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.VertexInput", 0, VertexInput, ImmutableNode)

VertexInput::VertexInput()
:	ImmutableNode(nullptr, OutputPins)
{
}

// Sets the name alone; usage, type and index keep the defaults from the class.
VertexInput::VertexInput(const std::wstring& name)
:	ImmutableNode(nullptr, OutputPins)
,	m_name(name)
{
}

std::wstring VertexInput::getInformation() const
{
	return m_name;
}

bool VertexInput::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> Member<std::wstring>(L"name", m_name);
	serializer >> EnumMember<DataUsage>(L"usage", m_usage, DataUsageKeys);
	serializer >> EnumMember<DataType>(L"type", m_type, DataTypeKeys);
	serializer >> Member<int32_t>(L"index", m_index);
	return true;
}

}
