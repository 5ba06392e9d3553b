/*
 * Owns the render target behind a window and the present parameters that describe it. The
 * constructor settles an unset format, size and count first, since the back buffer is created from
 * those values and callers read them back later. Presenting is left to the device, which is given
 * the chain.
 */
#include "Platform/D3d9/SwapChain.h"

#include "Platform/Win32/Win32Window.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace korvane::d3d9
{

SwapChain::SwapChain(Device* device, const D3DPRESENT_PARAMETERS& parameters, bool additional)
	: DeviceChild(device, additional), m_parameters(parameters)
{
	if (m_parameters.BackBufferFormat == D3DFMT_UNKNOWN)
		m_parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
	// A size of 0 takes that side of the client area, so 0 by 600 in an 800 by 500 client becomes
	// 800 by 600.
	RECT client = {};
	if (GetClientRect(m_parameters.hDeviceWindow, &client))
	{
		if (m_parameters.BackBufferWidth == 0)
			m_parameters.BackBufferWidth = UINT(std::max<LONG>(client.right, 1));
		if (m_parameters.BackBufferHeight == 0)
			m_parameters.BackBufferHeight = UINT(std::max<LONG>(client.bottom, 1));
	}
	// Covers a failed GetClientRect, which would leave an unset size at 0.
	m_parameters.BackBufferWidth = std::max(m_parameters.BackBufferWidth, 1u);
	m_parameters.BackBufferHeight = std::max(m_parameters.BackBufferHeight, 1u);
	if (m_parameters.BackBufferCount == 0)
		m_parameters.BackBufferCount = 1;
	// Types 0 (none) and 1 (non-maskable) both ask for 0 samples; from 2 up the type is the sample
	// count.
	Surface* surface = new Surface(device, *formatInfo(m_parameters.BackBufferFormat), m_parameters.BackBufferWidth,
		m_parameters.BackBufferHeight, D3DUSAGE_RENDERTARGET, m_parameters.MultiSampleType > 1 ? UINT(m_parameters.MultiSampleType) : 0u,
		false);
	m_backBuffer.attach(surface);
}

HRESULT SwapChain::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const RGNDATA* dirtyRegion, DWORD flags)
{
	return device().presentSwapChain(this);
}

HRESULT SwapChain::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** backBuffer)
{
	// Each index below BackBufferCount answers the same surface, as only one is made.
	if (!backBuffer || index >= m_parameters.BackBufferCount)
		return D3DERR_INVALIDCALL;
	*backBuffer = m_backBuffer.get();
	(*backBuffer)->AddRef();
	return D3D_OK;
}

HRESULT SwapChain::GetDisplayMode(D3DDISPLAYMODE* mode)
{
	if (!mode)
		return D3DERR_INVALIDCALL;
	SDL_DisplayMode current;
	if (SDL_GetCurrentDisplayMode(0, &current) != 0)
		return D3DERR_NOTAVAILABLE;
	mode->Width = UINT(current.w);
	mode->Height = UINT(current.h);
	mode->RefreshRate = UINT(current.refresh_rate);
	mode->Format = D3DFMT_X8R8G8B8;
	return D3D_OK;
}

HRESULT SwapChain::GetPresentParameters(D3DPRESENT_PARAMETERS* parameters)
{
	if (!parameters)
		return D3DERR_INVALIDCALL;
	*parameters = m_parameters;
	return D3D_OK;
}

}
