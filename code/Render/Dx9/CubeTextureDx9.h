/*
 * Declares the Direct3D 9 cube texture, which buffers a locked level in system memory and belongs
 * to its resource manager's list until destroyed.
 */
#pragma once

#include <cstdint>
#include <vector>
#include "Core/Misc/ComRef.h"
#include "Core/Ref.h"
#include "Platform/D3d9/D3d9.h"
#include "Render/Dx9/DeviceResource.h"
#include "Render/ICubeTexture.h"

namespace korvane::render
{

class ResourceManagerDx9;

//! A cube texture in the managed pool; locks work per side and level.
class CubeTextureDx9 : public ICubeTexture, public DeviceResource
{
	KORVANE_RTTI_CLASS;

public:
	explicit CubeTextureDx9(ResourceManagerDx9* resourceManager);

	~CubeTextureDx9() override;

	bool create(IDirect3DDevice9* device, const CubeTextureCreateDesc& desc);

	void destroy() override;

	int32_t getWidth() const override { return m_side; }

	int32_t getHeight() const override { return m_side; }

	int32_t getDepth() const override { return m_side; }

	bool lock(int32_t side, int32_t level, Lock& lock) override;

	void unlock(int32_t side, int32_t level) override;

	IDirect3DCubeTexture9* getD3dTexture() const { return m_d3dTexture; }

private:
	// Null once destroy has run, which marks the object as already removed from the manager.
	Ref<ResourceManagerDx9> m_resourceManager;
	ComRef<IDirect3DCubeTexture9> m_d3dTexture;
	TextureFormat m_format = TfInvalid;
	int32_t m_side = 0;
	std::vector<uint8_t> m_lockBuffer;
	// One lock at a time for the whole texture: a second is refused until unlock, even for another
	// side or level.
	bool m_locked = false;
};

}
