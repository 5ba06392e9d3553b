/*
 * Answers Direct3D 9's adapter questions from SDL's first display and from the limits of an OpenGL
 * context, then hands device creation to Device::create. Direct3DCreate9 brings up video before
 * the object exists. Questions about formats, samples, caps and devices depend on probe(), which
 * measures the driver once and caches the result, while mode queries ask SDL directly.
 * Process-wide switches can narrow or replace those answers, and resetSwitches puts them back.
 */
#include "Platform/D3d9/Direct3D9.h"

#include "Platform/D3d9/Device.h"
#include "Platform/D3d9/Formats.h"
#include "Platform/D3d9/SystemCall.h"
#include "Platform/Win32/Win32Window.h"

#include <SDL2/SDL.h>
#include <GL/glcorearb.h>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

using namespace korvane::d3d9;

namespace
{

// Atomic because CreateDevice reads it without taking g_switchMutex.
std::atomic<bool> g_hardwareVertexProcessingUnavailable { false };

// Guards the refusal switches below, which tests set between calls, never while a device is used.
std::mutex g_switchMutex;
std::set<D3DFORMAT> g_refusedTargetFormats;
std::set<D3DMULTISAMPLE_TYPE> g_refusedSampleTypes;
// Zero means no override: GetDeviceCaps then reports shader model 3.0.
DWORD g_vertexShaderVersion = 0;
DWORD g_pixelShaderVersion = 0;

bool targetFormatRefused(D3DFORMAT format)
{
	std::lock_guard lock(g_switchMutex);
	return g_refusedTargetFormats.count(format) != 0;
}

bool sampleTypeRefused(D3DMULTISAMPLE_TYPE type)
{
	std::lock_guard lock(g_switchMutex);
	return g_refusedSampleTypes.count(type) != 0;
}

// Display modes of the first display; a driver that lists none (the offscreen
// driver) offers its desktop mode.
std::vector<SDL_DisplayMode> displayModes()
{
	std::vector<SDL_DisplayMode> modes;
	// A negative count, SDL's error result, skips the loop and leads to the desktop fallback.
	int count = SDL_GetNumDisplayModes(0);
	for (int i = 0; i < count; ++i)
	{
		SDL_DisplayMode mode;
		if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w > 0 && mode.h > 0)
			modes.push_back(mode);
	}
	if (modes.empty())
	{
		SDL_DisplayMode desktop;
		// If this fails too, the list stays empty and the adapter reports zero modes.
		if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
			modes.push_back(desktop);
	}
	return modes;
}

bool isDisplayFormat(D3DFORMAT format)
{
	return format == D3DFMT_X8R8G8B8;
}

}

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
	if (sdkVersion != D3D_SDK_VERSION)
		return nullptr;
	// The display queries and the probe's window need SDL video, so no object is handed out
	// without it.
	if (!korvane::win32::initVideo())
		return nullptr;
	return new Direct3D9();
}

int D3DPERF_BeginEvent(D3DCOLOR color, LPCWSTR name)
{
	return 0;
}

int D3DPERF_EndEvent()
{
	return 0;
}

namespace korvane::d3d9
{

void setHardwareVertexProcessingUnavailable(bool unavailable)
{
	g_hardwareVertexProcessingUnavailable = unavailable;
}

bool isHardwareVertexProcessingUnavailableSet()
{
	return g_hardwareVertexProcessingUnavailable;
}

void setRenderTargetFormatRefused(D3DFORMAT format, bool refused)
{
	std::lock_guard lock(g_switchMutex);
	if (refused)
		g_refusedTargetFormats.insert(format);
	else
		g_refusedTargetFormats.erase(format);
}

void setMultiSampleTypeRefused(D3DMULTISAMPLE_TYPE type, bool refused)
{
	std::lock_guard lock(g_switchMutex);
	if (refused)
		g_refusedSampleTypes.insert(type);
	else
		g_refusedSampleTypes.erase(type);
}

void setReportedShaderVersions(DWORD vertexShaderVersion, DWORD pixelShaderVersion)
{
	std::lock_guard lock(g_switchMutex);
	g_vertexShaderVersion = vertexShaderVersion;
	g_pixelShaderVersion = pixelShaderVersion;
}

// Restores the defaults of all switches and clears the device-lost state. The inner scope drops
// the mutex before setDeviceLost is called, so no lock is held across that call.
void resetSwitches()
{
	{
		std::lock_guard lock(g_switchMutex);
		g_refusedTargetFormats.clear();
		g_refusedSampleTypes.clear();
		g_vertexShaderVersion = 0;
		g_pixelShaderVersion = 0;
	}
	g_hardwareVertexProcessingUnavailable = false;
	setDeviceLost(false);
}

// Creates a throwaway OpenGL context, reads the version and limits from it and restores the
// context that was current before. Later calls return the cached answer.
bool Direct3D9::probe()
{
	if (m_probed)
		return m_available;
	// Set before the work starts, so a failed attempt is remembered as well and is not repeated by
	// this object.
	m_probed = true;
	SDL_Window* window = Device::contextWindow();
	if (!window)
		return false;
	// SDL applies GL attributes when a context is created, so they must be set before that.
	korvane::win32::setGlAttributes();
	SystemCall call;
	// SDL_GL_CreateContext makes the new context current; the caller's context and window are
	// saved here to be put back afterwards.
	SDL_GLContext previous = SDL_GL_GetCurrentContext();
	SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
	SDL_GLContext context = SDL_GL_CreateContext(window);
	if (context)
	{
		auto getIntegerv = reinterpret_cast<PFNGLGETINTEGERVPROC>(SDL_GL_GetProcAddress("glGetIntegerv"));
		GLint major = 0, minor = 0, samples = 0, size = 0;
		getIntegerv(GL_MAJOR_VERSION, &major);
		getIntegerv(GL_MINOR_VERSION, &minor);
		getIntegerv(GL_MAX_SAMPLES, &samples);
		getIntegerv(GL_MAX_TEXTURE_SIZE, &size);
		// 4.5 and 4.6 pass, 4.4 does not. The limits below are stored either way, so readers must
		// check probe()'s result before using them.
		m_available = major > 4 || (major == 4 && minor >= 5);
		m_maxSamples = samples;
		m_maxTextureSize = size;
		// The earlier context becomes current again before the temporary one is deleted.
		SDL_GL_MakeCurrent(previousWindow, previous);
		SDL_GL_DeleteContext(context);
	}
	return m_available;
}

int Direct3D9::maxSamples()
{
	return probe() ? m_maxSamples : 0;
}

UINT Direct3D9::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
	if (adapter != 0 || !isDisplayFormat(format))
		return 0;
	return UINT(displayModes().size());
}

HRESULT Direct3D9::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode)
{
	if (adapter != 0 || !displayMode || !isDisplayFormat(format))
		return D3DERR_INVALIDCALL;
	std::vector<SDL_DisplayMode> modes = displayModes();
	// The list is read afresh on each call, so the index is checked against the present size, not
	// against an earlier GetAdapterModeCount.
	if (mode >= modes.size())
		return D3DERR_INVALIDCALL;
	displayMode->Width = UINT(modes[mode].w);
	displayMode->Height = UINT(modes[mode].h);
	displayMode->RefreshRate = UINT(modes[mode].refresh_rate);
	// The format is fixed whatever pixel format SDL reports, matching the one format that
	// isDisplayFormat accepts.
	displayMode->Format = D3DFMT_X8R8G8B8;
	return D3D_OK;
}

HRESULT Direct3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
	if (adapter != 0 || !mode)
		return D3DERR_INVALIDCALL;
	SDL_DisplayMode desktop;
	if (SDL_GetDesktopDisplayMode(0, &desktop) != 0)
		return D3DERR_NOTAVAILABLE;
	mode->Width = UINT(desktop.w);
	mode->Height = UINT(desktop.h);
	mode->RefreshRate = UINT(desktop.refresh_rate);
	mode->Format = D3DFMT_X8R8G8B8;
	return D3D_OK;
}

// Works from the most specific usage to plain texturing: depth-stencil, then render target, then
// texture. A wrong adapter or device type is an invalid call; anything merely unsupported is
// D3DERR_NOTAVAILABLE.
HRESULT Direct3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
	D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
	if (adapter != 0 || deviceType != D3DDEVTYPE_HAL)
		return D3DERR_INVALIDCALL;
	if (!isDisplayFormat(adapterFormat) || !probe())
		return D3DERR_NOTAVAILABLE;
	const FormatInfo* format = formatInfo(checkFormat);
	if (!format)
		return D3DERR_NOTAVAILABLE;
	if (usage & D3DUSAGE_DEPTHSTENCIL)
		return format->depth && resourceType == D3DRTYPE_SURFACE ? D3D_OK : D3DERR_NOTAVAILABLE;
	// A depth format asked for without depth-stencil usage is refused, so D3DFMT_D24S8 with usage
	// 0 cannot pass as a texture.
	if (format->depth)
		return D3DERR_NOTAVAILABLE;
	if (usage & D3DUSAGE_RENDERTARGET)
		return format->renderTarget && !targetFormatRefused(checkFormat) && resourceType != D3DRTYPE_VOLUMETEXTURE ? D3D_OK : D3DERR_NOTAVAILABLE;
	return format->texture ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D9::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
	D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels)
{
	if (adapter != 0 || deviceType != D3DDEVTYPE_HAL)
		return D3DERR_INVALIDCALL;
	const FormatInfo* format = formatInfo(surfaceFormat);
	// probe() must have run before m_maxSamples is read below; until then that field is 0.
	bool usable = format && (format->renderTarget || format->depth) && probe();
	// With a driver limit of 8, NONE and the types 2 to 8 pass, while type 1 (non-maskable) and 9
	// upwards fail. A refused type fails even within the limit.
	bool supported = usable &&
		(multiSampleType == D3DMULTISAMPLE_NONE || (multiSampleType >= 2 && int(multiSampleType) <= m_maxSamples)) &&
		!sampleTypeRefused(multiSampleType);
	// A supported type has a single quality level, so quality 0 is the one valid choice.
	if (qualityLevels)
		*qualityLevels = supported ? 1 : 0;
	return supported ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps)
{
	if (adapter != 0 || !caps || deviceType != D3DDEVTYPE_HAL)
		return D3DERR_INVALIDCALL;
	if (!probe())
		return D3DERR_NOTAVAILABLE;
	*caps = {};
	// The structure was zeroed above, so a capability not set here reads as absent. Texture size
	// comes from the probe; the other limits are fixed numbers.
	caps->DeviceType = D3DDEVTYPE_HAL;
	caps->AdapterOrdinal = 0;
	caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
	caps->MaxTextureWidth = DWORD(m_maxTextureSize);
	caps->MaxTextureHeight = DWORD(m_maxTextureSize);
	caps->MaxVolumeExtent = 2048;
	caps->MaxAnisotropy = 16;
	caps->MaxPrimitiveCount = 0xFFFFFF;
	caps->MaxVertexIndex = 0xFFFFFF;
	caps->MaxStreams = 1;
	caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
	caps->MaxVertexShaderConst = 256;
	caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
	{
		// A non-zero switch replaces the reported version; the two versions are overridden
		// independently.
		std::lock_guard lock(g_switchMutex);
		if (g_vertexShaderVersion)
			caps->VertexShaderVersion = g_vertexShaderVersion;
		if (g_pixelShaderVersion)
			caps->PixelShaderVersion = g_pixelShaderVersion;
	}
	caps->NumSimultaneousRTs = 1;
	return D3D_OK;
}

HRESULT Direct3D9::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
	D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice9** returnedDeviceInterface)
{
	if (!returnedDeviceInterface)
		return D3DERR_INVALIDCALL;
	*returnedDeviceInterface = nullptr;
	if (adapter != 0 || deviceType != D3DDEVTYPE_HAL || !presentationParameters)
		return D3DERR_INVALIDCALL;
	// Exactly one way of processing vertices, as Direct3D 9 demands.
	const DWORD processing =
		behaviorFlags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
	// Comparing the masked bits for equality rejects both none of the flags and a combination such
	// as hardware with software.
	if (processing != D3DCREATE_HARDWARE_VERTEXPROCESSING && processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
		processing != D3DCREATE_MIXED_VERTEXPROCESSING)
		return D3DERR_INVALIDCALL;
	if (!probe())
		return D3DERR_NOTAVAILABLE;
	// Mixed processing needs hardware as well, so with the switch set just the software flag gets
	// through.
	if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && g_hardwareVertexProcessingUnavailable)
		return D3DERR_NOTAVAILABLE;
	return Device::create(this, focusWindow, behaviorFlags, presentationParameters, returnedDeviceInterface);
}

}
