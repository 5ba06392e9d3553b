#pragma once

#include <memory>
#include <vector>
#include "Render/Shader/Node.h"

namespace korvane::render
{

//! A node whose pins come from static tables of its type and never change.
class ImmutableNode : public Node
{
	KORVANE_RTTI_CLASS;

public:
	struct InputPinDesc
	{
		const wchar_t* name;
		bool optional;
	};

	//! Tables end with a null name; a null table means no pins of that kind.
	ImmutableNode(const InputPinDesc* inputPins, const wchar_t* const* outputPins);

	~ImmutableNode() override;

	ImmutableNode(const ImmutableNode&) = delete;
	ImmutableNode& operator=(const ImmutableNode&) = delete;

	int32_t getInputPinCount() const override;

	const InputPin* getInputPin(int32_t index) const override;

	int32_t getOutputPinCount() const override;

	const OutputPin* getOutputPin(int32_t index) const override;

private:
	// Edges of the graph point at these pins; the node owns them and they go with it.
	std::vector<std::unique_ptr<InputPin>> m_inputPins;
	std::vector<std::unique_ptr<OutputPin>> m_outputPins;
};

}
