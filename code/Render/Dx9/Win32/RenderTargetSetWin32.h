#pragma once

#include <cstdint>
#include "Core/Misc/ComRef.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Platform/D3d9/D3d9.h"
#include "Render/Dx9/DeviceResource.h"
#include "Render/RenderTargetSet.h"
#include "Render/Types.h"

namespace korvane::render
{

class DeviceStateCache;
class RenderTargetWin32;
class ResourceManagerDx9;

/*! Up to eight colour targets of one size in the device's default pool, with an optional
 * depth-stencil surface of their own. Everything is freed on device loss and made again from
 * the stored description on reset; the contents are invalid until rendered into again.
 */
class RenderTargetSetWin32 : public RenderTargetSet, public DeviceResource
{
	KORVANE_RTTI_CLASS;

public:
	RenderTargetSetWin32(ResourceManagerDx9* resourceManager, DeviceStateCache* stateCache);

	~RenderTargetSetWin32() override;

	bool create(IDirect3DDevice9* device, const RenderTargetSetCreateDesc& desc);

	void destroy() override;

	int32_t getWidth() const override { return m_desc.width; }

	int32_t getHeight() const override { return m_desc.height; }

	Ref<ITexture> getColorTexture(int32_t index) const override;

	void swap(int32_t index1, int32_t index2) override;

	bool read(int32_t index, void* buffer) const override;

	int32_t lostDevice() override;

	int32_t resetDevice(IDirect3DDevice9* device) override;

	//! Null for an index outside the targets.
	RenderTargetWin32* getTarget(int32_t index) const;

	IDirect3DSurface9* getDepthStencilSurface() const { return m_depthStencilSurface; }

private:
	Ref<ResourceManagerDx9> m_resourceManager;
	DeviceStateCache* m_stateCache;
	RenderTargetSetCreateDesc m_desc;
	ComRef<IDirect3DDevice9> m_device;
	ComRef<IDirect3DSurface9> m_depthStencilSurface;
	RefArray<RenderTargetWin32> m_colorTargets;

	int32_t createTargets();

	void releaseTargets();
};

}
