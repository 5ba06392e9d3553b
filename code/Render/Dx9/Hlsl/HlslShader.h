#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "Core/Io/StringOutputStream.h"
#include "Core/RefArray.h"
#include "Render/Dx9/Hlsl/HlslVariable.h"

namespace korvane::render
{

class OutputPin;

/*! What generation has made of one shader so far: its variables by scope, its uniforms with
 * their constant registers, its samplers, and its text in four blocks. Each block is a stack
 * of streams so that an emit function can capture the code of a sub-graph and place it later.
 */
class HlslShader
{
public:
	enum ShaderType : int32_t
	{
		StVertex = 0,
		StPixel = 1
	};

	enum BlockType : int32_t
	{
		BtUniform = 0,
		BtInput = 1,
		BtOutput = 2,
		BtBody = 3,
		BtLast = 4
	};

	static constexpr int32_t RegisterCount = 256;

	explicit HlslShader(ShaderType shaderType);

	virtual ~HlslShader();

	HlslShader(const HlslShader&) = delete;
	HlslShader& operator=(const HlslShader&) = delete;

	ShaderType getShaderType() const { return m_shaderType; }

	bool haveInput(const std::wstring& name) const;

	void addInput(const std::wstring& name);

	//! The pin's variable, searched from the innermost scope outwards; null when none.
	HlslVariable* getVariable(const OutputPin* outputPin) const;

	HlslVariable* createVariable(const OutputPin* outputPin, const std::wstring& name, HlslType type);

	HlslVariable* createOuterVariable(const OutputPin* outputPin, const std::wstring& name, HlslType type);

	//! A variable named "v" and the next temporary number, in the innermost scope.
	HlslVariable* createTemporaryVariable(const OutputPin* outputPin, HlslType type);

	void pushScope();

	void popScope();

	//! The sampler index of the texture; true when the texture is new in this shader.
	bool defineSampler(const std::wstring& textureName, int32_t& outIndex);

	const std::map<std::wstring, int32_t>& getSamplers() const { return m_samplers; }

	const std::set<std::wstring>& getUniformNames() const { return m_uniformNames; }

	/*! Takes the registers of a uniform and records it as declared; answers the first
	 * register, or -1 when the registers do not fit their range (the uniform fails).
	 */
	int32_t allocateConstantRegisters(int32_t elementCount, const std::wstring& name, HlslType type);

	void pushBlock(BlockType blockType, StringOutputStream* stream);

	void popBlock(BlockType blockType);

	StringOutputStream& getBlock(BlockType blockType) const;

	std::wstring getGeneratedShader(bool needVPos) const;

private:
	using Scope = std::map<const OutputPin*, std::unique_ptr<HlslVariable>>;

	ShaderType m_shaderType;
	std::set<std::wstring> m_inputs;
	std::vector<Scope> m_scopes;
	std::map<std::wstring, int32_t> m_samplers;
	std::set<std::wstring> m_uniformNames;
	std::bitset<RegisterCount> m_registers;
	int32_t m_nextTemporary = 0;
	int32_t m_nextSampler = 0;
	RefArray<StringOutputStream> m_blocks[BtLast];
};

}
