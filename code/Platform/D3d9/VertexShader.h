/*
 * Gives vertex shaders their interface type; constructors and behaviour come from Shader.
 */
#pragma once

#include "Platform/D3d9/Shader.h"

namespace korvane::d3d9
{

class VertexShader final : public Shader<IDirect3DVertexShader9>
{
public:
	using Shader::Shader;
};

}
