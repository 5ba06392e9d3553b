#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>
#include "Core/Ref.h"
#include "Render/Dx9/Hlsl/HlslEmitter.h"
#include "Render/Dx9/Hlsl/HlslShader.h"
#include "Render/Dx9/StateBlockDx9.h"

namespace korvane::render
{

class InputPin;
class Node;
class ShaderGraph;

//! The state of one generation: both shaders, the current one, the states and interpolators.
class HlslContext
{
public:
	//! Nodes nest no deeper than this while their inputs are emitted.
	static constexpr int32_t MaxDepth = 2000;

	explicit HlslContext(const ShaderGraph* shaderGraph);

	HlslContext(const HlslContext&) = delete;
	HlslContext& operator=(const HlslContext&) = delete;

	bool emit(Node* node);

	//! The variable of the value flowing into the pin, emitting its source first; null when none.
	HlslVariable* emitInput(const InputPin* inputPin);

	HlslVariable* emitInput(const Node* node, const std::wstring& inputPinName);

	//! The variables of several inputs in order; false as soon as one has none.
	bool emitInputs(const Node* node, std::initializer_list<const wchar_t*> inputPinNames, std::vector<HlslVariable*>& outVariables);

	//! A new temporary for the node's output pin of that name; null when the node has no such pin.
	HlslVariable* emitOutput(Node* node, const std::wstring& outputPinName, HlslType type);

	void enterVertex() { m_currentShader = &m_vertexShader; }

	void enterPixel() { m_currentShader = &m_pixelShader; }

	bool inVertex() const { return m_currentShader == &m_vertexShader; }

	bool inPixel() const { return m_currentShader == &m_pixelShader; }

	//! Register and first component for `width` components; true when a register was opened.
	bool allocateInterpolator(int32_t width, int32_t& outRegister, int32_t& outComponent);

	void setNeedVPos() { m_needVPos = true; }

	bool getNeedVPos() const { return m_needVPos; }

	const ShaderGraph* getShaderGraph() const { return m_shaderGraph; }

	HlslShader& getVertexShader() { return m_vertexShader; }

	HlslShader& getPixelShader() { return m_pixelShader; }

	HlslShader& getShader() { return *m_currentShader; }

	StateBlockDx9& getState() { return m_state; }

	const std::vector<uint8_t>& getInterpolators() const { return m_interpolators; }

private:
	Ref<const ShaderGraph> m_shaderGraph;
	HlslShader m_vertexShader;
	HlslShader m_pixelShader;
	HlslShader* m_currentShader = nullptr;
	HlslEmitter m_emitter;
	StateBlockDx9 m_state;
	std::vector<uint8_t> m_interpolators;
	bool m_needVPos = false;
	// Nodes whose inputs are being emitted: reaching one again means the graph has a cycle.
	std::set<const Node*> m_emitting;
};

}
