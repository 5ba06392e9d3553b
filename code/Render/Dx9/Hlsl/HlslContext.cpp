/*
 * Drives HLSL generation from a node back through its inputs. Node emitters call emitInput, which
 * finds the source pin and emits its node first, so the recursion writes a value's code before the
 * code that uses it. A pin that already has a variable in the current shader is not emitted again.
 * No shader is current at first: enterVertex or enterPixel must run before inputs or outputs are
 * asked for.
 */
#include "Render/Dx9/Hlsl/HlslContext.h"

#include "Render/Shader/ShaderGraph.h"

namespace korvane::render
{

HlslContext::HlslContext(const ShaderGraph* shaderGraph)
:	m_shaderGraph(shaderGraph)
,	m_vertexShader(HlslShader::StVertex)
,	m_pixelShader(HlslShader::StPixel)
{
}

bool HlslContext::emit(Node* node)
{
	// A cycle, or a chain deep enough to exhaust the stack, fails the node instead of recursing.
	if (m_emitting.count(node) != 0 || int32_t(m_emitting.size()) >= MaxDepth)
		return false;
	// The node is listed only while its emission is in progress, so it can be emitted again later,
	// for example into the other shader.
	m_emitting.insert(node);
	const bool result = m_emitter.emit(*this, node);
	m_emitting.erase(node);
	return result;
}

HlslVariable* HlslContext::emitInput(const InputPin* inputPin)
{
	const OutputPin* sourcePin = m_shaderGraph->findSourcePin(inputPin);
	if (!sourcePin)
		return nullptr;

	HlslVariable* variable = getShader().getVariable(sourcePin);
	if (variable)
		return variable;

	emit(sourcePin->getNode());
	// Success is judged by whether the pin now has a variable, not by emit's result.
	return getShader().getVariable(sourcePin);
}

HlslVariable* HlslContext::emitInput(const Node* node, const std::wstring& inputPinName)
{
	const InputPin* inputPin = node->findInputPin(inputPinName);
	return inputPin ? emitInput(inputPin) : nullptr;
}

bool HlslContext::emitInputs(const Node* node, std::initializer_list<const wchar_t*> inputPinNames, std::vector<HlslVariable*>& outVariables)
{
	outVariables.clear();
	for (const wchar_t* name : inputPinNames)
	{
		HlslVariable* variable = emitInput(node, name);
		if (!variable)
			return false;
		outVariables.push_back(variable);
	}
	return true;
}

HlslVariable* HlslContext::emitOutput(Node* node, const std::wstring& outputPinName, HlslType type)
{
	const OutputPin* outputPin = node->findOutputPin(outputPinName);
	return outputPin ? getShader().createTemporaryVariable(outputPin, type) : nullptr;
}

// First fit, never splitting a value; each entry counts the components used in its register.
// Widths 3, 2 and 1 get register 0 component 0, register 1 component 0, then register 0 component
// 3.
bool HlslContext::allocateInterpolator(int32_t width, int32_t& outRegister, int32_t& outComponent)
{
	for (size_t i = 0; i < m_interpolators.size(); ++i)
	{
		if (4 - m_interpolators[i] >= width)
		{
			outRegister = int32_t(i);
			outComponent = m_interpolators[i];
			m_interpolators[i] = uint8_t(m_interpolators[i] + width);
			return false;
		}
	}
	outRegister = int32_t(m_interpolators.size());
	outComponent = 0;
	m_interpolators.push_back(uint8_t(width));
	return true;
}

}
