#pragma once

// HLSL (Direct3D 9 style) to the layer's shader code: glslang's HLSL front end
// in DX9-compatible mode gives SPIR-V, SPIRV-Cross gives GLSL 4.50 and the
// reflection from which the constant table is built with Direct3D 9 register
// numbers. The translated stage then behaves as Direct3D 9 does:
// - each stage reads its constants from one vec4 array, its register file;
// - vertex outputs and pixel inputs meet at locations chosen by semantic
//   (TEXCOORDn, COLORn ...), always as vec4, so the stages link as Direct3D 9 does;
// - vertex inputs are found by semantic when drawing (ShaderCode::inputs);
// - a vertex epilogue adds the half-pixel offset of Direct3D 9's pixel centres
//   (uniform _k_posFixup, set by the device from the render target size);
// - a pixel epilogue runs the alpha test (uniform _k_alphaTest), VPOS and VFACE
//   come from the fragment position and facing;
// - pixel samplers sN use texture unit N, vertex samplers unit 16 + N.

#include "Platform/D3d9/ShaderCode.h"

#include <string>
#include <utility>
#include <vector>

namespace korvane::d3d9
{

class ShaderCompiler
{
public:
	static constexpr DWORD VertexSamplerUnitBase = 16;

	// Compiles one entry point for a profile (vs_1_1 … vs_3_0, ps_2_0 … ps_3_0).
	// On failure answers false with the compiler's message in errors.
	static bool compile(const std::string& source, const std::vector<std::pair<std::string, std::string>>& defines,
		const std::string& entry, const std::string& profile, bool optimize, ShaderCode& code, std::string& errors);

	// The listing of D3DXDisassembleShader: a header with the instruction slot count, then the GLSL.
	static std::string disassemble(const ShaderCode& code);
};

}
