#pragma once

#include "Platform/D3d9/DeviceChild.h"
#include "Platform/D3d9/Surface.h"
#include "Platform/D3d9/TextureStorage.h"

#include <memory>
#include <vector>

namespace korvane::d3d9
{

class CubeTexture final : public DeviceChild<IDirect3DCubeTexture9>
{
public:
	CubeTexture(Device* device, const FormatInfo& format, UINT edge, UINT levels, DWORD usage, D3DPOOL pool);
	~CubeTexture() override;

	D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
	DWORD GetLevelCount() override { return m_storage.levels(); }
	HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
	HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
	HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
	HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;

	TextureStorage& storage() { return m_storage; }

private:
	TextureStorage m_storage;
	std::vector<std::unique_ptr<Surface>> m_surfaces;
};

}
