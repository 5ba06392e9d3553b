/*
 * Turns a node type's static pin tables into pin objects once, in the constructor, and serves them
 * by index afterwards.
 */
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.ImmutableNode", ImmutableNode, Node)

ImmutableNode::ImmutableNode(const InputPinDesc* inputPins, const wchar_t* const* outputPins)
{
	// Pins are created in table order, so the row number is the pin's index. A null table fails
	// the first test and gives none.
	for (const InputPinDesc* desc = inputPins; desc && desc->name; ++desc)
		m_inputPins.push_back(std::make_unique<InputPin>(this, desc->name, desc->optional));
	for (const wchar_t* const* name = outputPins; name && *name; ++name)
		m_outputPins.push_back(std::make_unique<OutputPin>(this, *name));
}

ImmutableNode::~ImmutableNode() = default;

int32_t ImmutableNode::getInputPinCount() const
{
	return int32_t(m_inputPins.size());
}

const InputPin* ImmutableNode::getInputPin(int32_t index) const
{
	// Valid indices run from 0 to getInputPinCount() - 1.
	return m_inputPins[size_t(index)].get();
}

int32_t ImmutableNode::getOutputPinCount() const
{
	return int32_t(m_outputPins.size());
}

const OutputPin* ImmutableNode::getOutputPin(int32_t index) const
{
	return m_outputPins[size_t(index)].get();
}

}
