#pragma once

#include "Platform/D3d9/DeviceChild.h"

#include <vector>

namespace korvane::d3d9
{

// Vertex data kept in memory and uploaded to an OpenGL buffer when a draw
// next uses it after a lock (see Device).
class VertexBuffer final : public DeviceChild<IDirect3DVertexBuffer9>
{
public:
	VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
	~VertexBuffer() override;

	D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
	HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
	HRESULT Unlock() override;
	HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

	// The OpenGL buffer with the current data; needs the context.
	GLuint buffer();

private:
	std::vector<BYTE> m_data;
	DWORD m_usage;
	DWORD m_fvf;
	D3DPOOL m_pool;
	GLuint m_buffer = 0;
	bool m_dirty = true;
	int m_locks = 0;
};

}
