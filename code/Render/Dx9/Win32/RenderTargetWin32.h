#pragma once

#include <cstdint>
#include "Core/Misc/ComRef.h"
#include "Platform/D3d9/D3d9.h"
#include "Platform/D3d9/D3dx9.h"
#include "Render/ISimpleTexture.h"
#include "Render/Types.h"

namespace korvane::render
{

class DeviceStateCache;

/*! One colour target of a render target set: the surface rendered into and the texture
 * programs sample. A multisampled target renders into a surface of its own and is resolved
 * into the texture when its begin ends. Floating-point targets clear their colour by drawing,
 * through a small built-in effect. The set owns everything: destroy does nothing here.
 * Programs sample it like any 2D texture, but its texels live on the device only: it cannot
 * be locked.
 */
class RenderTargetWin32 : public ISimpleTexture
{
	KORVANE_RTTI_CLASS;

public:
	RenderTargetWin32(IDirect3DDevice9* device, DeviceStateCache* stateCache);

	bool create(int32_t width, int32_t height, D3DMULTISAMPLE_TYPE multiSample, D3DFORMAT d3dFormat, TextureFormat format);

	//! Frees the effect, texture and surfaces (the set's destroy and device loss).
	void releaseResources();

	void destroy() override {}

	int32_t getWidth() const override { return m_width; }

	int32_t getHeight() const override { return m_height; }

	int32_t getDepth() const override { return 1; }

	//! Always false: the texels are rendered, never written from memory.
	bool lock(int32_t level, Lock& lock) override;

	//! Nothing to copy, since no lock is ever open.
	void unlock(int32_t level) override;

	void clear(uint32_t clearMask, const Color4f* color, float depth, int32_t stencil);

	bool resolve();

	IDirect3DTexture9* getD3dTexture() const { return m_d3dTexture; }

	IDirect3DSurface9* getRenderSurface() const { return m_renderSurface; }

	IDirect3DSurface9* getResolveSurface() const { return m_resolveSurface; }

private:
	IDirect3DDevice9* m_device;
	DeviceStateCache* m_stateCache;
	int32_t m_width = 0;
	int32_t m_height = 0;
	ComRef<ID3DXEffect> m_clearEffect;
	D3DXHANDLE m_clearTechnique = nullptr;
	D3DXHANDLE m_clearColorParameter = nullptr;
	ComRef<IDirect3DTexture9> m_d3dTexture;
	ComRef<IDirect3DSurface9> m_renderSurface;
	ComRef<IDirect3DSurface9> m_resolveSurface;
};

}
