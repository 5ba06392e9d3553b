#pragma once

#include <cstdint>
#include <memory>
#include <vector>
#include "Render/Shader/Node.h"
#include "Render/Shader/NodeEnums.h"

namespace korvane::render
{

/*! The input of the case whose value equals Select, "Default" when none does. Its inputs follow
 * its case values: "Select", "Default", then "Case " and the value for each case in order.
 */
class Switch : public Node
{
	KORVANE_RTTI_CLASS;

public:
	Switch();

	~Switch() override;

	Switch(const Switch&) = delete;
	Switch& operator=(const Switch&) = delete;

	int32_t getInputPinCount() const override;

	const InputPin* getInputPin(int32_t index) const override;

	int32_t getOutputPinCount() const override;

	//! "Output", whatever the index.
	const OutputPin* getOutputPin(int32_t index) const override;

	bool serialize(ISerializer& serializer) override;

	BranchMode getBranch() const { return m_branch; }

	const std::vector<int32_t>& getCases() const { return m_cases; }

private:
	BranchMode m_branch = BrAuto;
	std::vector<int32_t> m_cases;
	// Edges of the graph point at these pins; the node owns them and they go with it.
	std::vector<std::unique_ptr<InputPin>> m_inputPins;
	std::unique_ptr<OutputPin> m_outputPin;
};

}
