#include "Platform/D3d9/VertexBuffer.h"

namespace korvane::d3d9
{

VertexBuffer::VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
	: DeviceChild(device, pool == D3DPOOL_DEFAULT), m_data(length, 0), m_usage(usage), m_fvf(fvf), m_pool(pool)
{
}

VertexBuffer::~VertexBuffer()
{
	if (m_buffer)
		device().deleteLater(Device::GlKind::Buffer, m_buffer);
}

HRESULT VertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
	if (!data || offset > m_data.size() || (size && size > m_data.size() - offset))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(device().mutex());
	++m_locks;
	*data = m_data.data() + offset;
	return D3D_OK;
}

HRESULT VertexBuffer::Unlock()
{
	std::lock_guard lock(device().mutex());
	if (m_locks == 0)
		return D3DERR_INVALIDCALL;
	--m_locks;
	m_dirty = true;
	return D3D_OK;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
	if (!desc)
		return D3DERR_INVALIDCALL;
	desc->Format = D3DFMT_VERTEXDATA;
	desc->Type = D3DRTYPE_VERTEXBUFFER;
	desc->Usage = m_usage;
	desc->Pool = m_pool;
	desc->Size = UINT(m_data.size());
	desc->FVF = m_fvf;
	return D3D_OK;
}

GLuint VertexBuffer::buffer()
{
	GlApi& gl = device().gl();
	if (!m_buffer)
	{
		gl.CreateBuffers(1, &m_buffer);
		m_dirty = true;
	}
	if (m_dirty && m_locks == 0)
	{
		gl.NamedBufferData(m_buffer, GLsizeiptr(m_data.size()), m_data.data(), (m_usage & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
		m_dirty = false;
	}
	return m_buffer;
}


}
