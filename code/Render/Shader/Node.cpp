/*
 * Stores the members common to all graph nodes and looks pins up by name. The searches go through
 * the virtual count and index getters, so they work for any node type however it keeps its pins.
 */
#include "Render/Shader/Node.h"

#include "Core/Serialization/PairMember.h"

namespace korvane::render
{

// Node has pure virtual methods and cannot be created itself, so it is registered without a
// factory.
KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.Node", Node, ISerializable)

bool Node::serialize(ISerializer& serializer)
{
	// A member that cannot be read keeps its value; the node itself always reads.
	serializer >> Member<std::wstring>(L"comment", m_comment, true);
	serializer >> PairMember<int32_t, int32_t>(L"position", m_position);
	return true;
}

std::wstring Node::getInformation() const
{
	return std::wstring();
}

// Linear and case-sensitive. The getter must give a non-null pin for each index from 0 to count -
// 1, since the name is read unchecked.
const InputPin* Node::findInputPin(const std::wstring& name) const
{
	const int32_t count = getInputPinCount();
	for (int32_t i = 0; i < count; ++i)
	{
		const InputPin* pin = getInputPin(i);
		if (pin->getName() == name)
			return pin;
	}
	return nullptr;
}

const OutputPin* Node::findOutputPin(const std::wstring& name) const
{
	const int32_t count = getOutputPinCount();
	for (int32_t i = 0; i < count; ++i)
	{
		const OutputPin* pin = getOutputPin(i);
		if (pin->getName() == name)
			return pin;
	}
	return nullptr;
}

}
