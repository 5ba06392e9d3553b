#include "Render/Dx9/Hlsl/HlslShader.h"

#include "Core/Log/Log.h"
#include "Core/Serialization/Adler32.h"

namespace korvane::render
{
namespace
{

// The name's characters as UTF-16 bytes, low byte first.
uint32_t nameChecksum(const std::wstring& name)
{
	Adler32 checksum;
	for (wchar_t c : name)
	{
		const uint8_t bytes[2] = { uint8_t(uint32_t(c) & 0xFF), uint8_t((uint32_t(c) >> 8) & 0xFF) };
		checksum.feed(bytes, 2);
	}
	return checksum.get();
}

}

HlslShader::HlslShader(ShaderType shaderType)
:	m_shaderType(shaderType)
{
	m_scopes.emplace_back();
	for (auto& block : m_blocks)
		block.push_back(new StringOutputStream());
	// The render target size lives in register 0.
	m_registers.set(0);
}

HlslShader::~HlslShader() = default;

bool HlslShader::haveInput(const std::wstring& name) const
{
	return m_inputs.count(name) != 0;
}

void HlslShader::addInput(const std::wstring& name)
{
	m_inputs.insert(name);
}

HlslVariable* HlslShader::getVariable(const OutputPin* outputPin) const
{
	for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope)
	{
		auto it = scope->find(outputPin);
		if (it != scope->end())
			return it->second.get();
	}
	return nullptr;
}

HlslVariable* HlslShader::createVariable(const OutputPin* outputPin, const std::wstring& name, HlslType type)
{
	auto& slot = m_scopes.back()[outputPin];
	slot = std::make_unique<HlslVariable>(name, type);
	return slot.get();
}

HlslVariable* HlslShader::createOuterVariable(const OutputPin* outputPin, const std::wstring& name, HlslType type)
{
	auto& slot = m_scopes.front()[outputPin];
	slot = std::make_unique<HlslVariable>(name, type);
	return slot.get();
}

HlslVariable* HlslShader::createTemporaryVariable(const OutputPin* outputPin, HlslType type)
{
	return createVariable(outputPin, L"v" + toString(m_nextTemporary++), type);
}

void HlslShader::pushScope()
{
	m_scopes.emplace_back();
}

void HlslShader::popScope()
{
	// The outermost scope lives as long as the shader.
	if (m_scopes.size() > 1)
		m_scopes.pop_back();
}

bool HlslShader::defineSampler(const std::wstring& textureName, int32_t& outIndex)
{
	auto it = m_samplers.find(textureName);
	if (it != m_samplers.end())
	{
		outIndex = it->second;
		return false;
	}
	outIndex = m_nextSampler++;
	m_samplers[textureName] = outIndex;
	return true;
}

int32_t HlslShader::allocateConstantRegisters(int32_t elementCount, const std::wstring& name, HlslType type)
{
	const int32_t n = elementCount * getHlslTypeRegisters(type);
	if (n < 1)
	{
		m_uniformNames.insert(name);
		return 0;
	}

	int32_t lower = 0;
	int32_t upper = 128 - n;
	if (elementCount > 1)
	{
		lower = 128;
		upper = (m_shaderType == StVertex ? 256 : 224) - n;
		if (upper < 128)
		{
			log::error << L"Indexed array out-of-range; too many elements " << n << Endl;
			return -1;
		}
	}
	if (upper < lower)
		return -1;

	const uint32_t h = nameChecksum(name);
	int32_t start = lower + int32_t(h % uint32_t(upper - lower + 1));

	// Upward only; running past the last register fails rather than wrapping.
	for (;;)
	{
		if (start + n > RegisterCount)
			return -1;
		int32_t taken = -1;
		for (int32_t i = 0; i < n; ++i)
		{
			if (m_registers.test(size_t(start + i)))
			{
				taken = i;
				break;
			}
		}
		if (taken < 0)
			break;
		++start;
	}

	for (int32_t i = 0; i < n; ++i)
		m_registers.set(size_t(start + i));
	m_uniformNames.insert(name);
	return start;
}

void HlslShader::pushBlock(BlockType blockType, StringOutputStream* stream)
{
	m_blocks[blockType].push_back(stream);
}

void HlslShader::popBlock(BlockType blockType)
{
	// The stream from construction stays.
	if (m_blocks[blockType].size() > 1)
		m_blocks[blockType].resize(m_blocks[blockType].size() - 1);
}

StringOutputStream& HlslShader::getBlock(BlockType blockType) const
{
	const RefArray<StringOutputStream>& stack = m_blocks[blockType];
	return *stack[stack.size() - 1];
}

std::wstring HlslShader::getGeneratedShader(bool needVPos) const
{
	const std::wstring uniformText = getBlock(BtUniform).str();
	const std::wstring inputText = getBlock(BtInput).str();
	const std::wstring outputText = getBlock(BtOutput).str();
	const std::wstring bodyText = getBlock(BtBody).str();

	StringOutputStream ss;
	ss << L"// THIS SHADER IS AUTOMATICALLY GENERATED! DO NOT EDIT!" << Endl;
	ss << Endl;
	ss << L"uniform float2 _dx9_targetSize : register(c" << int32_t(0) << L");" << Endl;
	ss << Endl;

	if (!uniformText.empty())
	{
		ss << uniformText;
		ss << Endl;
	}

	auto writeStruct = [&ss](const wchar_t* name, const std::wstring& members) {
		if (members.empty())
			return;
		ss << L"struct " << name << Endl;
		ss << L"{" << Endl;
		ss << IncreaseIndent;
		ss << members;
		ss << DecreaseIndent;
		ss << L"};" << Endl;
		ss << Endl;
	};
	writeStruct(L"InputData", inputText);
	writeStruct(L"OutputData", outputText);

	if (m_shaderType == StVertex)
	{
		// A vertex shader without inputs has no InputData to take.
		ss << L"void main(";
		if (!inputText.empty())
			ss << L"InputData i";
		if (!outputText.empty())
			ss << (inputText.empty() ? L"out OutputData o" : L", out OutputData o");
		ss << L")" << Endl;
		ss << L"{" << Endl;
		ss << IncreaseIndent;
		if (!outputText.empty())
			ss << L"o = (OutputData)0;" << Endl;
		ss << bodyText;
		ss << DecreaseIndent;
		ss << L"}" << Endl;
		ss << Endl;
	}
	else
	{
		ss << L"void main(";
		if (!inputText.empty())
			ss << L"InputData i, ";
		if (needVPos)
			ss << L"float2 vPos : VPOS, ";
		ss << L"out OutputData o)" << Endl;
		ss << L"{" << Endl;
		ss << IncreaseIndent;
		ss << L"o = (OutputData)0;" << Endl;
		ss << bodyText;
		ss << DecreaseIndent;
		ss << L"}" << Endl;
		ss << Endl;
	}

	return ss.str();
}

}
