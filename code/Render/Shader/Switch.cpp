/*
 * Implements a node that builds its own pins instead of using fixed tables, because its inputs
 * depend on its data. The constructor makes the two fixed inputs, and serialize adds one more per
 * case value when reading.
 */
#include "Render/Shader/Switch.h"

#include <string>
#include "Core/Io/StringOutputStream.h"
#include "Core/Serialization/VectorMember.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Switch", 1, Switch, Node)

Switch::Switch()
:	m_outputPin(std::make_unique<OutputPin>(this, L"Output"))
{
	m_inputPins.push_back(std::make_unique<InputPin>(this, L"Select", false));
	m_inputPins.push_back(std::make_unique<InputPin>(this, L"Default", false));
}

Switch::~Switch() = default;

int32_t Switch::getInputPinCount() const
{
	return int32_t(m_inputPins.size());
}

const InputPin* Switch::getInputPin(int32_t index) const
{
	// The index must be from 0 to getInputPinCount() - 1.
	return m_inputPins[size_t(index)].get();
}

int32_t Switch::getOutputPinCount() const
{
	return 1;
}

const OutputPin* Switch::getOutputPin(int32_t index) const
{
	return m_outputPin.get();
}

bool Switch::serialize(ISerializer& serializer)
{
	if (!Node::serialize(serializer))
		return false;
	// Data of version 0 holds no branch, so m_branch keeps its present value.
	if (serializer.getVersion() >= 1)
		serializer >> EnumMember<BranchMode>(L"branch", m_branch, BranchModeKeys);
	serializer >> VectorMember<int32_t>(L"cases", m_cases);

	// The case pins must exist before the graph reads the edges that name them.
	if (serializer.getDirection() == Direction::Read)
	{
		// Cuts back to Select and Default so that a repeated read does not pile up old case pins.
		// Cases 3 and 7 then give four inputs, with "Case 7" at index 3.
		m_inputPins.resize(2);
		for (int32_t value : m_cases)
			m_inputPins.push_back(std::make_unique<InputPin>(this, L"Case " + toString(value), false));
	}
	return true;
}

}
