#pragma once

#include <cstdint>
#include <map>
#include "Core/Misc/ComRef.h"
#include "Core/Object.h"
#include "Platform/D3d9/D3d9.h"

namespace korvane::render
{

/*! Direct3D shaders by the hash of their byte code, shared by every program of the render
 * system for its whole life (cleared only when the system is destroyed).
 */
class ShaderObjectCache : public Object
{
public:
	IDirect3DVertexShader9* getVertexShader(uint32_t hash) const;

	IDirect3DPixelShader9* getPixelShader(uint32_t hash) const;

	void putVertexShader(uint32_t hash, IDirect3DVertexShader9* shader);

	void putPixelShader(uint32_t hash, IDirect3DPixelShader9* shader);

	void clear();

private:
	std::map<uint32_t, ComRef<IDirect3DVertexShader9>> m_vertexShaders;
	std::map<uint32_t, ComRef<IDirect3DPixelShader9>> m_pixelShaders;
};

}
