/*
 * Keeps Direct3D shaders in two maps keyed by hash, one per shader kind, so a vertex and a pixel
 * shader may share a hash.
 */
#include "Render/Dx9/Win32/ShaderObjectCache.h"

namespace korvane::render
{

IDirect3DVertexShader9* ShaderObjectCache::getVertexShader(uint32_t hash) const
{
	// A lookup with find adds no empty entry on a miss, as operator[] would.
	auto it = m_vertexShaders.find(hash);
	return it != m_vertexShaders.end() ? it->second.get() : nullptr;
}

IDirect3DPixelShader9* ShaderObjectCache::getPixelShader(uint32_t hash) const
{
	auto it = m_pixelShaders.find(hash);
	return it != m_pixelShaders.end() ? it->second.get() : nullptr;
}

void ShaderObjectCache::putVertexShader(uint32_t hash, IDirect3DVertexShader9* shader)
{
	// Replaces a shader already stored under the hash.
	m_vertexShaders[hash] = shader;
}

void ShaderObjectCache::putPixelShader(uint32_t hash, IDirect3DPixelShader9* shader)
{
	m_pixelShaders[hash] = shader;
}

void ShaderObjectCache::clear()
{
	m_vertexShaders.clear();
	m_pixelShaders.clear();
}

}
