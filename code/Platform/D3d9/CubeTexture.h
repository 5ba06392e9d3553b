/*
 * Maps the cube texture interface onto a shared surface-texture base, built with six faces whose
 * width and height are both the edge length; the face of each call becomes the first index into
 * the base.
 */
#pragma once

#include "Platform/D3d9/SurfaceTexture.h"

namespace korvane::d3d9
{

class CubeTexture final : public SurfaceTexture<IDirect3DCubeTexture9>
{
public:
	CubeTexture(Device* device, const FormatInfo& format, UINT edge, UINT levels, DWORD usage, D3DPOOL pool)
		: SurfaceTexture(device, TextureStorage::Kind::Cube, 6, format, edge, edge, levels, usage, pool)
	{
	}

	D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
	HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** result) override
	{
		/* Faces count from 0 to 5, so this keeps the index within the six. */
		if (face > D3DCUBEMAP_FACE_NEGATIVE_Z)
			return D3DERR_INVALIDCALL;
		return surface(face, level, result);
	}
	HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
	{
		return lockRect(face, level, locked, rect);
	}
	HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override { return unlockRect(face, level); }
};

}
