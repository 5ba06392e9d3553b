#pragma once

#include "Platform/D3d9/DeviceChild.h"

#include <vector>

namespace korvane::d3d9
{

// Index data kept in memory and uploaded to an OpenGL buffer when a draw
// next uses it after a lock (see Device).
class IndexBuffer final : public DeviceChild<IDirect3DIndexBuffer9>
{
public:
	IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
	~IndexBuffer() override;

	D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
	HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
	HRESULT Unlock() override;
	HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

	// The OpenGL buffer with the current data; needs the context.
	GLuint buffer();
	D3DFORMAT format() const { return m_format; }

private:
	std::vector<BYTE> m_data;
	DWORD m_usage;
	D3DFORMAT m_format;
	D3DPOOL m_pool;
	GLuint m_buffer = 0;
	bool m_dirty = true;
	int m_locks = 0;
};

}
