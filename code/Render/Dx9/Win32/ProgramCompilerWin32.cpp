/*
 * Compiles a shader graph into a Direct3D 9 program resource with D3DX. The graph becomes HLSL
 * text for both stages, each text is compiled to byte code, and the constant tables of that code
 * yield the scalar parameters, while the textures come from the HLSL generator. Both stages feed
 * one scalar map and one texture map, vertex first, so a name used in both gets a single place in
 * the parameter data. A failure in generating, compiling or collecting returns null, and nothing
 * is kept between compiles.
 */
#include "Render/Dx9/Win32/ProgramCompilerWin32.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "Core/Log/Log.h"
#include "Core/Misc/ComRef.h"
#include "Core/Misc/String.h"
#include "Core/Serialization/Adler32.h"
#include "Platform/D3d9/D3dx9.h"
#include "Render/Dx9/Hlsl/Hlsl.h"
#include "Render/Dx9/Hlsl/HlslProgram.h"
#include "Render/Dx9/ProgramResourceDx9.h"

namespace korvane::render
{
namespace
{

constexpr uint32_t MaxSamplers = 8;

// On success outCode holds the byte code and outHash its checksum; on failure outCode is empty,
// outHash is unchanged, and the log gets the compiler's message, if there is one, and the whole
// source text.
bool compileShader(const std::wstring& text, const char* profile, uint32_t flags, ComRef<ID3DXBuffer>& outCode, uint32_t& outHash)
{
	const std::string source = core::wideToNarrow(text);
	outCode.release();
	ComRef<ID3DXBuffer> errors;
	HRESULT hr = D3DXCompileShader(source.c_str(), UINT(source.size()), nullptr, nullptr, "main", profile, flags, outCode.getAssignable(),
		errors.getAssignable(), nullptr);
	if (FAILED(hr) || !outCode)
	{
		if (errors)
		{
			const char* message = static_cast<const char*>(errors->GetBufferPointer());
			// The length is bounded by the buffer, so a message without a terminator isn't read
			// past its end.
			const std::string narrow(message, strnlen(message, errors->GetBufferSize()));
			log::error << L"HLSL compile error : \"" << trim(core::narrowToWide(narrow)) << L"\"" << Endl;
		}
		log::error << text << Endl;
		outCode.release();
		return false;
	}
	Adler32 checksum;
	// The hash covers the byte code, so source texts that compile alike get the same value.
	checksum.feed(outCode->GetBufferPointer(), int32_t(outCode->GetBufferSize()));
	outHash = checksum.get();
	return true;
}

/*! Every float4 value keeps registers of its own: a parameter takes all the floats its registers
 * upload (an array of scalars one element a register), at least 4.
 */
bool collectScalars(ID3DXConstantTable* table, std::vector<ProgramResourceDx9::UniformEntry>& outScalars,
	std::map<std::wstring, uint32_t>& parameterMap, uint32_t& dataSize)
{
	D3DXCONSTANTTABLE_DESC tableDesc;
	if (!table || FAILED(table->GetDesc(&tableDesc)))
		return false;
	for (UINT index = 0; index < tableDesc.Constants; ++index)
	{
		D3DXHANDLE handle = table->GetConstant(nullptr, index);
		if (!handle)
			continue;
		D3DXCONSTANT_DESC desc;
		UINT count = 1;
		if (FAILED(table->GetConstantDesc(handle, &desc, &count)))
			continue;
		// Samplers appear in the table too but are dropped here, since collectTextures takes them
		// from the generator's maps.
		if (desc.Class != D3DXPC_SCALAR && desc.Class != D3DXPC_VECTOR && desc.Class != D3DXPC_MATRIX_COLUMNS)
			continue;
		// c0 holds the render target size, which the view sets.
		if (desc.RegisterIndex == 0)
			continue;
		const std::wstring name = core::narrowToWide(desc.Name ? desc.Name : "");
		const uint32_t length = desc.Rows * desc.Columns * std::max<UINT>(desc.Elements, 1);
		uint32_t offset;
		auto it = parameterMap.find(name);
		if (it == parameterMap.end())
		{
			offset = dataSize;
			parameterMap.emplace(name, offset);
			// Takes the largest need, rounded up to whole float4 values: a float[3] over 3
			// registers has length 3 but reserves 12, and a float4x4 of which only 3 registers are
			// used still reserves 16.
			const uint32_t floats = std::max({ 4u, length, uint32_t(desc.RegisterCount) * 4 });
			dataSize += (floats + 3) & ~3u;
		}
		else
			offset = it->second;
		// Checked before the 16-bit casts below, which would silently drop the upper bits.
		if (offset > 0xFFFF || desc.RegisterIndex > 0xFFFF || desc.RegisterCount > 0xFFFF || length > 0xFFFF)
			return false;
		outScalars.push_back({ uint16_t(desc.RegisterIndex), uint16_t(desc.RegisterCount), uint16_t(offset), uint16_t(length) });
	}
	return true;
}

void collectTextures(const HlslProgram::TextureMap& textures, std::vector<ProgramResourceDx9::SamplerEntry>& outSamplers,
	std::map<std::wstring, uint32_t>& parameterMap, uint32_t& count)
{
	for (const auto& [name, sampler] : textures)
	{
		// A new name takes the next index and a known one keeps its own: if the vertex stage uses
		// noise and the pixel stage albedo and noise, noise is 0, albedo is 1 and the count ends
		// at 2.
		auto [it, added] = parameterMap.try_emplace(name, count);
		if (added)
			++count;
		outSamplers.push_back({ uint16_t(sampler), uint16_t(it->second) });
	}
}

// The count in "approximately N instruction slots used" of the disassembly; untouched without it.
void instructionSlots(ID3DXBuffer* code, int32_t& outCost)
{
	ComRef<ID3DXBuffer> listing;
	if (FAILED(D3DXDisassembleShader(static_cast<const DWORD*>(code->GetBufferPointer()), FALSE, nullptr, listing.getAssignable())) || !listing)
		return;
	const char* text = static_cast<const char*>(listing->GetBufferPointer());
	const std::string whole(text, strnlen(text, listing->GetBufferSize()));
	const size_t at = whole.find("approximately");
	// 14 is the word's 13 letters plus a space, and the check keeps the number's start within the
	// text; "approximately 37 instruction slots used" gives 37.
	if (at == std::string::npos || at + 14 > whole.size())
		return;
	outCost = int32_t(std::strtol(whole.c_str() + at + 14, nullptr, 10));
}

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.ProgramCompilerWin32", 0, ProgramCompilerWin32, IProgramCompiler)

const std::wstring ProgramCompilerWin32::getPlatformSignature() const
{
	return L"DX9";
}

uint32_t ProgramCompilerWin32::getCompileFlags(int32_t optimize, bool validate)
{
	static const uint32_t levels[] = { D3DXSHADER_SKIPOPTIMIZATION, D3DXSHADER_OPTIMIZATION_LEVEL0, D3DXSHADER_OPTIMIZATION_LEVEL1,
		D3DXSHADER_OPTIMIZATION_LEVEL2, D3DXSHADER_OPTIMIZATION_LEVEL3 };
	// Levels out of range are clamped, so -1 skips optimization and 9 gives level 3; index 1 is
	// D3DX level 0.
	uint32_t flags = levels[std::clamp(optimize, 0, 4)];
	if (!validate)
		flags |= D3DXSHADER_SKIPVALIDATION;
	return flags;
}

// outCosts may be null; otherwise it needs room for two values, vertex first, and a value is left
// as it was when the disassembly fails or lacks the count.
Ref<ProgramResource> ProgramCompilerWin32::compile(const ShaderGraph* graph, int32_t optimize, bool validate, int32_t* outCosts) const
{
	HlslProgram program;
	if (!graph || !Hlsl::generateShader(graph, program))
	{
		log::error << L"ProgramCompilerWin32 failed; unable to generate HLSL" << Endl;
		return nullptr;
	}

	const uint32_t flags = getCompileFlags(optimize, validate);
	Ref<ProgramResourceDx9> resource = new ProgramResourceDx9();

	if (!compileShader(program.getVertexShader(), "vs_3_0", flags, resource->vertexShader, resource->vertexShaderHash))
	{
		log::error << L"ProgramCompilerWin32 failed; unable to compile vertex shader" << Endl;
		return nullptr;
	}
	if (!compileShader(program.getPixelShader(), "ps_3_0", flags, resource->pixelShader, resource->pixelShaderHash))
	{
		log::error << L"ProgramCompilerWin32 failed; unable to compile pixel shader" << Endl;
		return nullptr;
	}

	// Without a table there is nothing to collect from: the compile fails.
	ComRef<ID3DXConstantTable> vertexTable;
	ComRef<ID3DXConstantTable> pixelTable;
	if (FAILED(D3DXGetShaderConstantTable(static_cast<const DWORD*>(resource->vertexShader->GetBufferPointer()), vertexTable.getAssignable())) ||
		FAILED(D3DXGetShaderConstantTable(static_cast<const DWORD*>(resource->pixelShader->GetBufferPointer()), pixelTable.getAssignable())))
		return nullptr;

	resource->scalarParameterDataSize = 0;
	// The pixel pass goes on from the size the vertex pass reached, so new names get offsets
	// behind the vertex ones and shared names reuse theirs.
	if (!collectScalars(vertexTable, resource->vertexScalars, resource->scalarParameterMap, resource->scalarParameterDataSize) ||
		!collectScalars(pixelTable, resource->pixelScalars, resource->scalarParameterMap, resource->scalarParameterDataSize))
		return nullptr;

	resource->textureParameterDataSize = 0;
	collectTextures(program.getVertexTextures(), resource->vertexSamplers, resource->textureParameterMap, resource->textureParameterDataSize);
	// The limit holds for each stage on its own, so 8 vertex and 8 pixel samplers pass together.
	if (resource->vertexSamplers.size() > MaxSamplers)
	{
		log::error << L"ProgramCompilerWin32 failed; too many vertex samplers used (max 8)" << Endl;
		return nullptr;
	}
	collectTextures(program.getPixelTextures(), resource->pixelSamplers, resource->textureParameterMap, resource->textureParameterDataSize);
	if (resource->pixelSamplers.size() > MaxSamplers)
	{
		log::error << L"ProgramCompilerWin32 failed; too many pixel samplers used (max 8)" << Endl;
		return nullptr;
	}

	resource->state = program.getState();

	if (outCosts)
	{
		instructionSlots(resource->vertexShader, outCosts[0]);
		instructionSlots(resource->pixelShader, outCosts[1]);
	}
	return resource;
}

}
