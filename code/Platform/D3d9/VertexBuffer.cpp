/*
 * Builds vertex buffers on BufferResource and completes their description with the vertex data
 * format and the stored FVF code.
 */
#include "Platform/D3d9/VertexBuffer.h"

namespace korvane::d3d9
{

VertexBuffer::VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
	: BufferResource(device, length, usage, pool), m_fvf(fvf)
{
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
	if (!desc)
		return D3DERR_INVALIDCALL;
	describe(*desc);
	desc->Format = D3DFMT_VERTEXDATA;
	desc->FVF = m_fvf;
	return D3D_OK;
}

}
