#pragma once

#include "Platform/D3d9/DeviceChild.h"
#include "Platform/D3d9/Surface.h"

namespace korvane::d3d9
{

// A back buffer (a renderbuffer, stored top row first) presented into a
// window by a flipping copy to the window's own framebuffer.
class SwapChain final : public DeviceChild<IDirect3DSwapChain9>
{
public:
	SwapChain(Device* device, const D3DPRESENT_PARAMETERS& parameters, bool additional);

	HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const RGNDATA* dirtyRegion, DWORD flags) override;
	HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** backBuffer) override;
	HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
	HRESULT GetDevice(IDirect3DDevice9** device) override { return DeviceChild::GetDevice(device); }
	HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) override;

	const D3DPRESENT_PARAMETERS& parameters() const { return m_parameters; }
	Surface* backBuffer() const { return m_backBuffer.get(); }

private:
	D3DPRESENT_PARAMETERS m_parameters;
	ComPtr<Surface> m_backBuffer;
};

}
