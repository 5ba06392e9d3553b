#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.ImmutableNode", ImmutableNode, Node)

ImmutableNode::ImmutableNode(const InputPinDesc* inputPins, const wchar_t* const* outputPins)
{
	for (const InputPinDesc* desc = inputPins; desc && desc->name; ++desc)
		m_inputPins.push_back(new InputPin(this, desc->name, desc->optional));
	for (const wchar_t* const* name = outputPins; name && *name; ++name)
		m_outputPins.push_back(new OutputPin(this, *name));
}

ImmutableNode::~ImmutableNode()
{
	for (InputPin* pin : m_inputPins)
		delete pin;
	for (OutputPin* pin : m_outputPins)
		delete pin;
}

int32_t ImmutableNode::getInputPinCount() const
{
	return int32_t(m_inputPins.size());
}

const InputPin* ImmutableNode::getInputPin(int32_t index) const
{
	return m_inputPins[size_t(index)];
}

int32_t ImmutableNode::getOutputPinCount() const
{
	return int32_t(m_outputPins.size());
}

const OutputPin* ImmutableNode::getOutputPin(int32_t index) const
{
	return m_outputPins[size_t(index)];
}

}
