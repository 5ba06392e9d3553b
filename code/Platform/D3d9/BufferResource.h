#pragma once

#include "Platform/D3d9/DeviceChild.h"

#include <vector>

namespace korvane::d3d9
{

// What vertex and index buffers share: data kept in memory and uploaded to an
// OpenGL buffer when a draw next uses it after a lock (see Device).
template <class Interface>
class BufferResource : public DeviceChild<Interface>
{
public:
	~BufferResource() override
	{
		if (m_buffer)
			this->device().deleteLater(Device::GlKind::Buffer, m_buffer);
	}

	HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
	{
		// Direct3D 9 takes either flag, never both.
		if ((flags & D3DLOCK_DISCARD) && (flags & D3DLOCK_NOOVERWRITE))
			return D3DERR_INVALIDCALL;
		if (!data || offset > m_data.size() || (size && size > m_data.size() - offset))
			return D3DERR_INVALIDCALL;
		std::lock_guard lock(this->device().mutex());
		++m_locks;
		*data = m_data.data() + offset;
		return D3D_OK;
	}

	HRESULT Unlock() override
	{
		std::lock_guard lock(this->device().mutex());
		if (m_locks == 0)
			return D3DERR_INVALIDCALL;
		--m_locks;
		m_dirty = true;
		return D3D_OK;
	}

	// The OpenGL buffer with the current data; needs the context.
	GLuint buffer()
	{
		GlApi& gl = this->device().gl();
		if (!m_buffer)
		{
			gl.CreateBuffers(1, &m_buffer);
			m_dirty = true;
		}
		if (m_dirty && m_locks == 0)
		{
			gl.NamedBufferData(m_buffer, GLsizeiptr(m_data.size()), m_data.data(),
				(m_usage & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
			m_dirty = false;
		}
		return m_buffer;
	}

protected:
	BufferResource(Device* device, UINT length, DWORD usage, D3DPOOL pool)
		: DeviceChild<Interface>(device, pool == D3DPOOL_DEFAULT), m_data(length, 0), m_usage(usage), m_pool(pool)
	{
	}

	// Fills the parts of a buffer description the two kinds have in common.
	template <class Desc>
	void describe(Desc& desc)
	{
		desc.Type = this->GetType();
		desc.Usage = m_usage;
		desc.Pool = m_pool;
		desc.Size = UINT(m_data.size());
	}

private:
	std::vector<BYTE> m_data;
	DWORD m_usage;
	D3DPOOL m_pool;
	GLuint m_buffer = 0;
	bool m_dirty = true;
	int m_locks = 0;
};

}
