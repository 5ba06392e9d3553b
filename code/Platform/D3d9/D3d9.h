#pragma once

// The Direct3D 9 interfaces the engine's render backend calls, implemented on
// OpenGL 4.5 core (see Device.h for how). Reference counted like COM objects.

#include "Platform/D3d9/D3d9Types.h"

struct IDirect3D9;
struct IDirect3DDevice9;
struct IDirect3DSurface9;

struct IDirect3DResource9 : IUnknown
{
	virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
	virtual D3DRESOURCETYPE GetType() = 0;
};

struct IDirect3DBaseTexture9 : IDirect3DResource9
{
	virtual DWORD GetLevelCount() = 0;
};

struct IDirect3DTexture9 : IDirect3DBaseTexture9
{
	virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
	virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
	virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
	virtual HRESULT UnlockRect(UINT level) = 0;
};

struct IDirect3DCubeTexture9 : IDirect3DBaseTexture9
{
	virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
	virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) = 0;
	virtual HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
	virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) = 0;
};

struct IDirect3DVolumeTexture9 : IDirect3DBaseTexture9
{
	virtual HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) = 0;
	virtual HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) = 0;
	virtual HRESULT UnlockBox(UINT level) = 0;
};

struct IDirect3DSurface9 : IDirect3DResource9
{
	virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
	virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
	virtual HRESULT UnlockRect() = 0;
};

struct IDirect3DVertexBuffer9 : IDirect3DResource9
{
	virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
	virtual HRESULT Unlock() = 0;
	virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

struct IDirect3DIndexBuffer9 : IDirect3DResource9
{
	virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
	virtual HRESULT Unlock() = 0;
	virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

struct IDirect3DVertexDeclaration9 : IUnknown
{
	virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
	virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) = 0;
};

struct IDirect3DVertexShader9 : IUnknown
{
	virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
	virtual HRESULT GetFunction(void* data, UINT* size) = 0;
};

struct IDirect3DPixelShader9 : IUnknown
{
	virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
	virtual HRESULT GetFunction(void* data, UINT* size) = 0;
};

struct IDirect3DQuery9 : IUnknown
{
	virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
	virtual D3DQUERYTYPE GetType() = 0;
	virtual DWORD GetDataSize() = 0;
	virtual HRESULT Issue(DWORD flags) = 0;
	virtual HRESULT GetData(void* data, DWORD size, DWORD flags) = 0;
};

struct IDirect3DSwapChain9 : IUnknown
{
	virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const RGNDATA* dirtyRegion, DWORD flags) = 0;
	virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** backBuffer) = 0;
	virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
	virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
	virtual HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) = 0;
};

struct IDirect3DDevice9 : IUnknown
{
	virtual HRESULT TestCooperativeLevel() = 0;
	virtual HRESULT EvictManagedResources() = 0;
	virtual HRESULT GetDirect3D(IDirect3D9** direct3D) = 0;
	virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
	virtual HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) = 0;
	virtual HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain) = 0;
	virtual HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) = 0;
	virtual UINT GetNumberOfSwapChains() = 0;
	virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
	virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const RGNDATA* dirtyRegion) = 0;
	virtual HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** backBuffer) = 0;

	virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
		IDirect3DTexture9** texture, HANDLE* sharedHandle) = 0;
	virtual HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
		IDirect3DVolumeTexture9** texture, HANDLE* sharedHandle) = 0;
	virtual HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
		IDirect3DCubeTexture9** texture, HANDLE* sharedHandle) = 0;
	virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
		HANDLE* sharedHandle) = 0;
	virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
		HANDLE* sharedHandle) = 0;
	virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality,
		BOOL lockable, IDirect3DSurface9** surface, HANDLE* sharedHandle) = 0;
	virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
		DWORD quality, BOOL discard, IDirect3DSurface9** surface, HANDLE* sharedHandle) = 0;
	virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** surface,
		HANDLE* sharedHandle) = 0;
	virtual HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest, const RECT* destRect,
		D3DTEXTUREFILTERTYPE filter) = 0;
	virtual HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) = 0;

	virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* renderTarget) = 0;
	virtual HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget) = 0;
	virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* depthStencil) = 0;
	virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** depthStencil) = 0;
	virtual HRESULT BeginScene() = 0;
	virtual HRESULT EndScene() = 0;
	virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
	virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
	virtual HRESULT GetViewport(D3DVIEWPORT9* viewport) = 0;
	virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
	virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
	virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) = 0;
	virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) = 0;
	virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
	virtual HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) = 0;

	virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
	virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
		UINT startIndex, UINT primitiveCount) = 0;
	virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT vertexStride) = 0;

	virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration) = 0;
	virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) = 0;
	virtual HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) = 0;
	virtual HRESULT SetFVF(DWORD fvf) = 0;
	virtual HRESULT GetFVF(DWORD* fvf) = 0;
	virtual HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) = 0;
	virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
	virtual HRESULT GetVertexShader(IDirect3DVertexShader9** shader) = 0;
	virtual HRESULT SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) = 0;
	virtual HRESULT GetVertexShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) = 0;
	virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes, UINT stride) = 0;
	virtual HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offsetInBytes, UINT* stride) = 0;
	virtual HRESULT SetIndices(IDirect3DIndexBuffer9* indexData) = 0;
	virtual HRESULT GetIndices(IDirect3DIndexBuffer9** indexData) = 0;
	virtual HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) = 0;
	virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
	virtual HRESULT GetPixelShader(IDirect3DPixelShader9** shader) = 0;
	virtual HRESULT SetPixelShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) = 0;
	virtual HRESULT GetPixelShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) = 0;
	virtual HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) = 0;
};

struct IDirect3D9 : IUnknown
{
	virtual UINT GetAdapterCount() = 0;
	virtual UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
	virtual HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) = 0;
	virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
	virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
		D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
	virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
		D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels) = 0;
	virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) = 0;
	virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
		D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice9** returnedDeviceInterface) = 0;
};

using LPDIRECT3D9 = IDirect3D9*;
using LPDIRECT3DDEVICE9 = IDirect3DDevice9*;

// Null when the platform offers no OpenGL 4.5 video (no SDL video driver).
IDirect3D9* Direct3DCreate9(UINT sdkVersion);

// Performance markers; they do nothing here.
int D3DPERF_BeginEvent(D3DCOLOR color, LPCWSTR name);
int D3DPERF_EndEvent();

namespace korvane::d3d9
{

// Device loss never happens on OpenGL. While this switch is on, every device
// reports itself lost (Present, TestCooperativeLevel, Reset answer
// D3DERR_DEVICELOST); once it is off again, a lost device answers
// D3DERR_DEVICENOTRESET until a Reset succeeds.
void setDeviceLost(bool lost);
bool isDeviceLostSet();

// Hardware vertex processing never fails here either. While this switch is
// on, CreateDevice refuses hardware (and mixed) vertex processing with
// D3DERR_NOTAVAILABLE, as a driver does whose hardware path cannot start, and
// still creates devices with software vertex processing. The capabilities keep
// D3DDEVCAPS_HWTRANSFORMANDLIGHT, so a caller asks for hardware first and takes
// its software retry.
void setHardwareVertexProcessingUnavailable(bool unavailable);
bool isHardwareVertexProcessingUnavailableSet();

// Switches for the refusals a real adapter can give and OpenGL never does.
// A refused render-target format fails CheckDeviceFormat with
// D3DUSAGE_RENDERTARGET (the format stays usable as a texture); a refused
// multisample count fails CheckDeviceMultiSampleType for every format.
void setRenderTargetFormatRefused(D3DFORMAT format, bool refused);
void setMultiSampleTypeRefused(D3DMULTISAMPLE_TYPE type, bool refused);

// Shader versions the capabilities report instead of 3.0 (0 restores 3.0),
// as an older adapter would.
void setReportedShaderVersions(DWORD vertexShaderVersion, DWORD pixelShaderVersion);

// Calls of the device's state setters since the process started, over all
// devices, for tests that check which calls the engine makes.
enum class DeviceCall
{
	SetRenderState,
	SetSamplerState,
	SetTexture,
	SetVertexShader,
	SetPixelShader,
	SetVertexShaderConstantF,
	SetPixelShaderConstantF,
	SetStreamSource,
	SetVertexDeclaration,
	SetIndices,
	SetRenderTarget,
	SetDepthStencilSurface,
	SetViewport,
	Count
};

unsigned long long getDeviceCallCount(DeviceCall call);

// Times a device's OpenGL context was made current on a thread, over all devices.
unsigned long long getContextBindCount();

// Clears every switch above, and device loss and the vertex-processing switch.
void resetSwitches();

}
