/*
 * Couples the neutral volume texture interface with the Direct3D 9 object behind it: create makes
 * that object and sets the sizes the getters report, and destroy ends both the object and the
 * registration with the manager.
 */
#pragma once

#include <cstdint>
#include "Core/Misc/ComRef.h"
#include "Core/Ref.h"
#include "Platform/D3d9/D3d9.h"
#include "Render/Dx9/DeviceResource.h"
#include "Render/IVolumeTexture.h"
#include "Render/Types.h"

namespace korvane::render
{

class ResourceManagerDx9;

//! A volume texture in the managed pool, filled only at creation.
class VolumeTextureDx9 : public IVolumeTexture, public DeviceResource
{
	KORVANE_RTTI_CLASS;

public:
	explicit VolumeTextureDx9(ResourceManagerDx9* resourceManager);

	~VolumeTextureDx9() override;

	bool create(IDirect3DDevice9* device, const VolumeTextureCreateDesc& desc);

	void destroy() override;

	int32_t getWidth() const override { return m_width; }

	int32_t getHeight() const override { return m_height; }

	int32_t getDepth() const override { return m_depth; }

	IDirect3DVolumeTexture9* getD3dTexture() const { return m_d3dTexture; }

private:
	// Null after destroy, which marks that this texture is no longer registered.
	Ref<ResourceManagerDx9> m_resourceManager;
	ComRef<IDirect3DVolumeTexture9> m_d3dTexture;
	TextureFormat m_format = TfInvalid;
	// The size of level 0 as given to create; 0 until it has succeeded.
	int32_t m_width = 0;
	int32_t m_height = 0;
	int32_t m_depth = 0;
};

}
