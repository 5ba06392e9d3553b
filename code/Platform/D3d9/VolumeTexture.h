/*
 * Declares the volume texture, which owns its images and OpenGL texture through a TextureStorage
 * member and exposes that storage to the rest of the layer.
 */
#pragma once

#include "Platform/D3d9/DeviceChild.h"
#include "Platform/D3d9/TextureStorage.h"

namespace korvane::d3d9
{

class VolumeTexture final : public DeviceChild<IDirect3DVolumeTexture9>
{
public:
	VolumeTexture(Device* device, const FormatInfo& format, UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DPOOL pool);
	/* Releases the OpenGL texture explicitly, since TextureStorage needs a Device for that and has
	   no destructor of its own. */
	~VolumeTexture() override;

	D3DRESOURCETYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
	DWORD GetLevelCount() override { return m_storage.levels(); }
	HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override;
	HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) override;
	HRESULT UnlockBox(UINT level) override;

	TextureStorage& storage() { return m_storage; }

private:
	TextureStorage m_storage;
};

}
