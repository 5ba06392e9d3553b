/*
 * Adds the index format, fixed at construction, to the description that the shared buffer base
 * fills in.
 */
#include "Platform/D3d9/IndexBuffer.h"

namespace korvane::d3d9
{

IndexBuffer::IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
	: BufferResource(device, length, usage, pool), m_format(format)
{
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
	if (!desc)
		return D3DERR_INVALIDCALL;
	describe(*desc);
	desc->Format = m_format;
	return D3D_OK;
}

}
