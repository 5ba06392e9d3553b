#include "Render/Shader/VertexOutput.h"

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

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.VertexOutput", 1, VertexOutput, ImmutableNode)

VertexOutput::VertexOutput()
:	ImmutableNode(InputPins, nullptr)
{
}

std::wstring VertexOutput::getInformation() const
{
	return m_technique;
}

bool VertexOutput::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	if (serializer.getVersion() >= 1)
	{
		serializer >> Member<std::wstring>(L"technique", m_technique);
	}
	return true;
}

}
