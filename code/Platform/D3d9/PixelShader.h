/*
 * Gives the shared shader template its Direct3D pixel shader interface.
 */
#pragma once

#include "Platform/D3d9/Shader.h"

namespace korvane::d3d9
{

class PixelShader final : public Shader<IDirect3DPixelShader9>
{
public:
	using Shader::Shader;
};

}
