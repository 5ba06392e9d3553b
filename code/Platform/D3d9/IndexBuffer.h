/*
 * Declares the index buffer as the common buffer resource plus one format, which callers read
 * through format() or GetDesc().
 */
#pragma once

#include "Platform/D3d9/BufferResource.h"

namespace korvane::d3d9
{

class IndexBuffer final : public BufferResource<IDirect3DIndexBuffer9>
{
public:
	IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

	D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
	HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

	D3DFORMAT format() const { return m_format; }

private:
	D3DFORMAT m_format;
};

}
