#pragma once

#include <cstdint>
#include <string>
#include "Core/Rtti/TypeInfo.h"
#include "Render/IProgramCompiler.h"

namespace korvane::render
{

/*! Compiles shader graphs into Direct3D 9 program resources: HLSL from the generator, both
 * shaders through the D3DX compiler (shader model 3.0), and the scalar and sampler tables from
 * their constant tables. The code stored is the platform layer's own compiled form.
 */
class ProgramCompilerWin32 : public IProgramCompiler
{
	KORVANE_RTTI_CLASS;

public:
	const std::wstring getPlatformSignature() const override;

	Ref<ProgramResource> compile(const ShaderGraph* graph, int32_t optimize, bool validate, int32_t* outCosts) const override;

	//! The D3DX compile flags of an optimisation level (clamped to 0..4) and the validate flag.
	static uint32_t getCompileFlags(int32_t optimize, bool validate);
};

}
