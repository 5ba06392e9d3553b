#pragma once

#include "Platform/D3d9/ComObject.h"
#include "Platform/D3d9/D3d9.h"

namespace korvane::d3d9
{

// The one adapter: the SDL display, with OpenGL 4.5 core behind it. Its limits
// are read once from a short-lived hidden context.
class Direct3D9 final : public ComObject<IDirect3D9>
{
public:
	Direct3D9() = default;

	UINT GetAdapterCount() override { return 1; }
	UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
	HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override;
	HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
	HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE resourceType,
		D3DFORMAT checkFormat) override;
	HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
		D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels) override;
	HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) override;
	HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
		D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice9** returnedDeviceInterface) override;

	// Largest multisample count of the OpenGL implementation (0 when it has no OpenGL 4.5).
	int maxSamples();

private:
	bool probe();

	bool m_probed = false;
	bool m_available = false;
	int m_maxSamples = 0;
	int m_maxTextureSize = 0;
};

}
