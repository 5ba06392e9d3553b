/*
 * Declares the vertex buffer resource, which adds an FVF code to the shared buffer behaviour and
 * reports it through GetDesc.
 */
#pragma once

#include "Platform/D3d9/BufferResource.h"

namespace korvane::d3d9
{

class VertexBuffer final : public BufferResource<IDirect3DVertexBuffer9>
{
public:
	VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

	D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
	HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

private:
	DWORD m_fvf;
};

}
