#pragma once

// The layer's shader byte code: a GLSL 4.50 separable stage translated from
// HLSL, with what Direct3D 9 byte code carries besides the code itself: the
// constant table, the vertex inputs by semantic and the samplers.
//
// Layout (32-bit little-endian words): magic "KSH1", total size in bytes, then
// the fields in the order of write(). The size word lets a plain DWORD pointer
// (as CreateVertexShader takes) be read safely up to its end.

#include "Platform/D3d9/D3d9Types.h"

#include <string>
#include <vector>

namespace korvane::d3d9
{

struct ShaderConstant
{
	std::string name;
	DWORD registerSet = 0;   // D3DXREGISTER_SET
	DWORD registerIndex = 0;
	DWORD registerCount = 0;
	DWORD parameterClass = 0; // D3DXPARAMETER_CLASS
	DWORD parameterType = 0;  // D3DXPARAMETER_TYPE
	DWORD rows = 0;
	DWORD columns = 0;
	DWORD elements = 0;
	DWORD bytes = 0;
};

struct ShaderInput
{
	DWORD usage = 0;      // D3DDECLUSAGE
	DWORD usageIndex = 0;
	DWORD location = 0;   // GL attribute location
};

struct ShaderSampler
{
	DWORD registerIndex = 0; // sN
	DWORD unit = 0;          // GL texture unit
	DWORD type = 0;          // D3DXPT_SAMPLER2D, D3DXPT_SAMPLERCUBE or D3DXPT_SAMPLER3D
};

struct ShaderCode
{
	static constexpr DWORD Magic = 0x3148534Bu; // "KSH1"
	static constexpr DWORD MaxSize = 16u << 20;
	// The most the compiler hands out: stored programs keep each shader's code
	// in at most 65,535 bytes, which Direct3D 9's instruction limits ensure there.
	static constexpr DWORD MaxCompiledSize = 65535;

	enum Stage : DWORD
	{
		Vertex = 0,
		Pixel = 1
	};

	Stage stage = Vertex;
	std::string profile;
	DWORD instructionSlots = 0;
	DWORD registerCount = 0; // float4 registers of the stage's register file that the code reads
	std::vector<ShaderInput> inputs;
	std::vector<ShaderSampler> samplers;
	std::vector<ShaderConstant> constants;
	std::string glsl;

	std::vector<BYTE> write() const;

	// Size in bytes of the code at data, or 0 when it is not this layer's byte code.
	static DWORD sizeOf(const void* data);
	// False for data that is not well-formed byte code of this layer.
	static bool read(const void* data, ShaderCode& out);
};

}
