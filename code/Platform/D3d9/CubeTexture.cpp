/*
 * Serves a cube texture's six faces from one storage object. Locks and descriptions go to that
 * storage, while face surfaces are made on first request and kept for later ones.
 */
#include "Platform/D3d9/CubeTexture.h"

namespace korvane::d3d9
{

CubeTexture::CubeTexture(Device* device, const FormatInfo& format, UINT edge, UINT levels, DWORD usage, D3DPOOL pool)
	: DeviceChild(device, pool == D3DPOOL_DEFAULT), m_storage(TextureStorage::Kind::Cube, format, edge, edge, 1, levels, usage, pool)
{
	m_surfaces.resize(std::size_t(6) * levels);
}

CubeTexture::~CubeTexture()
{
	// The surfaces hold a pointer to the storage, so they are dropped before it is released.
	m_surfaces.clear();
	std::lock_guard lock(device().mutex());
	m_storage.release(device());
}

HRESULT CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
	if (!desc || level >= m_storage.levels())
		return D3DERR_INVALIDCALL;
	m_storage.levelDesc(level, *desc);
	return D3D_OK;
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface)
{
	if (!surface || face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= m_storage.levels())
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(device().mutex());
	// Slots run face by face: with 4 levels, face 2 at level 1 is slot 2 * 4 + 1 = 9.
	auto& slot = m_surfaces[face * m_storage.levels() + level];
	if (!slot)
		slot.reset(new Surface(&device(), this, &m_storage, face, level));
	*surface = slot.get();
	(*surface)->AddRef();
	return D3D_OK;
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
	if (!locked)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(device().mutex());
	void* bits = nullptr;
	HRESULT hr = m_storage.lock(face, level, &bits, &locked->Pitch, nullptr);
	if (FAILED(hr))
		return hr;
	// The offset counts whole blocks: with 4-pixel blocks of 8 bytes and a pitch of 64, top 8 and
	// left 12 give 2 * 64 + 3 * 8 = 152 bytes.
	if (rect)
	{
		UINT edge = m_storage.format().blockEdge;
		bits = static_cast<BYTE*>(bits) + std::size_t(rect->top / LONG(edge)) * UINT(locked->Pitch) +
			std::size_t(rect->left / LONG(edge)) * m_storage.format().blockBytes;
	}
	locked->pBits = bits;
	return D3D_OK;
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level)
{
	std::lock_guard lock(device().mutex());
	return m_storage.unlock(face, level);
}

}
