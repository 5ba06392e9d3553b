/*
 * Implements a 2D texture as a TextureStorage with one face plus a Surface slot per level. Locks
 * on a level and locks on its surface both reach that storage as face 0, so they act on the same
 * image. Surfaces are made on request and kept until the texture is destroyed.
 */
#include "Platform/D3d9/Texture.h"

namespace korvane::d3d9
{
Texture::Texture(Device* device, const FormatInfo& format, UINT width, UINT height, UINT levels, DWORD usage, D3DPOOL pool)
	: DeviceChild(device, pool == D3DPOOL_DEFAULT), m_storage(TextureStorage::Kind::Flat, format, width, height, 1, levels, usage, pool)
{
	m_surfaces.resize(levels);
}

Texture::~Texture()
{
	// The surfaces hold a plain pointer to m_storage, so they are destroyed while it is still
	// intact.
	m_surfaces.clear();
	std::lock_guard lock(device().mutex());
	m_storage.release(device());
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
	if (!desc || level >= m_storage.levels())
		return D3DERR_INVALIDCALL;
	m_storage.levelDesc(level, *desc);
	return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
	if (!surface || level >= m_storage.levels())
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(device().mutex());
	// Repeated calls give the same Surface, whose references count on this texture.
	if (!m_surfaces[level])
		m_surfaces[level].reset(new Surface(&device(), this, &m_storage, 0, level));
	*surface = m_surfaces[level].get();
	(*surface)->AddRef();
	return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
	if (!locked)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(device().mutex());
	void* bits = nullptr;
	HRESULT hr = m_storage.lock(0, level, &bits, &locked->Pitch, nullptr);
	if (FAILED(hr))
		return hr;
	// Rows are block rows: with blockEdge 4, a top of 8 skips 2 pitches.
	if (rect)
	{
		UINT edge = m_storage.format().blockEdge;
		bits = static_cast<BYTE*>(bits) + std::size_t(rect->top / LONG(edge)) * UINT(locked->Pitch) +
			std::size_t(rect->left / LONG(edge)) * m_storage.format().blockBytes;
	}
	locked->pBits = bits;
	return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level)
{
	std::lock_guard lock(device().mutex());
	return m_storage.unlock(0, level);
}

}
