#pragma once

#include <cstdint>
#include <vector>
#include "Core/Misc/ComRef.h"
#include "Core/Ref.h"
#include "Platform/D3d9/D3d9.h"
#include "Render/Dx9/DeviceResource.h"
#include "Render/ISimpleTexture.h"

namespace korvane::render
{

class ResourceManagerDx9;

/*! A two-dimensional texture in the managed pool (it survives device resets by itself). A lock
 * hands out plain memory for one level; unlock copies it into the level.
 */
class SimpleTextureDx9 : public ISimpleTexture, public DeviceResource
{
	KORVANE_RTTI_CLASS;

public:
	explicit SimpleTextureDx9(ResourceManagerDx9* resourceManager);

	~SimpleTextureDx9() override;

	bool create(IDirect3DDevice9* device, const SimpleTextureCreateDesc& desc);

	void destroy() override;

	int32_t getWidth() const override { return m_width; }

	int32_t getHeight() const override { return m_height; }

	int32_t getDepth() const override { return 1; }

	bool lock(int32_t level, Lock& lock) override;

	void unlock(int32_t level) override;

	IDirect3DTexture9* getD3dTexture() const { return m_d3dTexture; }

private:
	Ref<ResourceManagerDx9> m_resourceManager;
	ComRef<IDirect3DTexture9> m_d3dTexture;
	TextureFormat m_format = TfInvalid;
	int32_t m_width = 0;
	int32_t m_height = 0;
	std::vector<uint8_t> m_lockBuffer;
	bool m_locked = false;
};

}
