#pragma once

#include <cstdint>
#include <string>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::render
{
class ProgramResource;
class ShaderGraph;
}

namespace korvane::render
{

// Turns shader graphs into program resources of one render system's kind.
class IProgramCompiler : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Names the kind of program resource produced.
	virtual const std::wstring getPlatformSignature() const = 0;

	/*! Compiles a shader graph; optimize is clamped to 0..4; outCosts, when given, receives the
	 * vertex and pixel shaders' approximate instruction counts. Null on failure.
	 */
	virtual Ref<ProgramResource> compile(const ShaderGraph* graph, int32_t optimize, bool validate, int32_t* outCosts) const = 0;
};

}
