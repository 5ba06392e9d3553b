/*
 * Presents a flat Direct3D 9 texture on top of SurfaceTexture: the constructor fixes the storage
 * kind to Flat with depth 1, and the level calls go to the shared helpers as face 0.
 */
#pragma once

#include "Platform/D3d9/SurfaceTexture.h"

namespace korvane::d3d9
{

class Texture final : public SurfaceTexture<IDirect3DTexture9>
{
public:
	Texture(Device* device, const FormatInfo& format, UINT width, UINT height, UINT levels, DWORD usage, D3DPOOL pool)
		: SurfaceTexture(device, TextureStorage::Kind::Flat, 1, format, width, height, levels, usage, pool)
	{
	}

	D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
	HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** result) override { return surface(0, level, result); }
	HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
	{
		return lockRect(0, level, locked, rect);
	}
	HRESULT UnlockRect(UINT level) override { return unlockRect(0, level); }
};

}
