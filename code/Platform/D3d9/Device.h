#pragma once

#include "Platform/D3d9/ComObject.h"
#include "Platform/D3d9/D3d9.h"
#include "Platform/D3d9/GlApi.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct SDL_Window;

namespace korvane::d3d9
{

class Direct3D9;
class Surface;
class SwapChain;
class TextureStorage;
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
class VertexShader;
class PixelShader;

// A Direct3D 9 device on one OpenGL 4.5 core context.
//
// Threads: the device may be called from several threads (the engine creates
// and fills resources on its loader thread while the render thread draws).
// Every call takes the device lock. Only calls that must touch OpenGL (clears,
// draws, presents, copies, reads, queries) use the context: such a call makes
// the context current on its thread and releases it when it returns, except
// between BeginScene and EndScene, where the scene's thread keeps it and other
// threads that need it wait. Everything else never touches OpenGL: resources
// keep their data in memory (like the managed pool does) and create and fill
// their OpenGL objects the next time a drawing call uses them; OpenGL objects
// of released resources are deleted by the next call that holds the context.
//
// Direct3D 9 conventions kept: clip volume z 0..1 with y up and render targets
// stored top row first (glClipControl upper-left, zero-to-one), the facing
// sense and cull modes of Direct3D, pixel centres at integer positions (the
// vertex epilogue's half-pixel offset), alpha test, constants as register files.
class Device final : public IDirect3DDevice9
{
public:
	enum class GlKind
	{
		Texture,
		Renderbuffer,
		Buffer,
		Program,
		Sync
	};

	static HRESULT create(Direct3D9* direct3D, HWND focusWindow, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
		IDirect3DDevice9** device);

	// IUnknown
	HRESULT QueryInterface(REFIID riid, void** object) override;
	ULONG AddRef() override;
	ULONG Release() override;

	// IDirect3DDevice9
	HRESULT TestCooperativeLevel() override;
	HRESULT EvictManagedResources() override;
	HRESULT GetDirect3D(IDirect3D9** direct3D) override;
	HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
	HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
	HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain) override;
	HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) override;
	UINT GetNumberOfSwapChains() override;
	HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
	HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const RGNDATA* dirtyRegion) override;
	HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** backBuffer) override;
	HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
		IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
	HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
		IDirect3DVolumeTexture9** texture, HANDLE* sharedHandle) override;
	HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
		IDirect3DCubeTexture9** texture, HANDLE* sharedHandle) override;
	HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
		HANDLE* sharedHandle) override;
	HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
		HANDLE* sharedHandle) override;
	HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL lockable,
		IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
	HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality,
		BOOL discard, IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
	HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** surface,
		HANDLE* sharedHandle) override;
	HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest, const RECT* destRect,
		D3DTEXTUREFILTERTYPE filter) override;
	HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) override;
	HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* renderTarget) override;
	HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget) override;
	HRESULT SetDepthStencilSurface(IDirect3DSurface9* depthStencil) override;
	HRESULT GetDepthStencilSurface(IDirect3DSurface9** depthStencil) override;
	HRESULT BeginScene() override;
	HRESULT EndScene() override;
	HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
	HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
	HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
	HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
	HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
	HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
	HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
	HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
	HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
	HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
	HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices, UINT startIndex,
		UINT primitiveCount) override;
	HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT vertexStride) override;
	HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration) override;
	HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
	HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
	HRESULT SetFVF(DWORD fvf) override;
	HRESULT GetFVF(DWORD* fvf) override;
	HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
	HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
	HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
	HRESULT SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) override;
	HRESULT GetVertexShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) override;
	HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes, UINT stride) override;
	HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offsetInBytes, UINT* stride) override;
	HRESULT SetIndices(IDirect3DIndexBuffer9* indexData) override;
	HRESULT GetIndices(IDirect3DIndexBuffer9** indexData) override;
	HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
	HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
	HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
	HRESULT SetPixelShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) override;
	HRESULT GetPixelShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) override;
	HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;

	// For the layer's objects.
	std::recursive_mutex& mutex() { return m_mutex; }
	GlApi& gl() { return m_gl; }
	void addInternalReference();
	void releaseInternalReference();
	void defaultPoolObjectCreated();
	void defaultPoolObjectDestroyed();
	void deleteLater(GlKind kind, std::uintptr_t name);
	HRESULT presentSwapChain(SwapChain* swapChain);
	HRESULT issueQuery(std::uintptr_t& sync);
	HRESULT pollQuery(std::uintptr_t sync, bool flush);

	// The hidden window on which the layer's contexts are made current.
	static SDL_Window* contextWindow();

	// Makes the context current on this thread for one call (see the class comment).
	class ContextScope
	{
	public:
		explicit ContextScope(Device& device);
		~ContextScope();

	private:
		Device& m_device;
	};

private:
	static constexpr int SamplerSlots = 24; // pixel samplers 0–15, vertex samplers 16–23
	// How long one poll of a query may wait for its fence, and how long each look waits.
	static constexpr std::chrono::milliseconds PollSlice { 4 };
	static constexpr GLuint64 PollStepNanoseconds = 250000;
	static constexpr int VertexConstants = 256;
	static constexpr int PixelConstants = 224;

	Device(Direct3D9* direct3D, HWND focusWindow, DWORD behaviorFlags);
	~Device();

	bool initialize(D3DPRESENT_PARAMETERS* parameters, HRESULT& result);
	// Binds `context` (null releases it) on this thread, marked as a system call.
	static void makeCurrent(SDL_Window* window, void* context);
	void acquireContext();
	void releaseContext();
	// Another thread waits for the context.
	bool contextWanted();
	void collectGarbage();
	void resetState();
	void unbindAll();
	void shutDown();
	bool checkLost();
	HRESULT makeImplicitSwapChain(const D3DPRESENT_PARAMETERS& parameters);
	void applyWindowMode(const D3DPRESENT_PARAMETERS& parameters);

	static int samplerSlot(DWORD stage);
	bool depthStencilUsable() const;
	bool bindFramebuffer();
	void attachSurface(GLuint framebuffer, GLenum attachment, Surface* surface);
	bool prepareDraw();
	void applyRenderStates();
	void applySampler(int slot);
	void bindTexture(int slot, GLuint unit);
	void setupVertexInput(GLuint buffer, UINT offset, UINT stride);
	UINT currentTargetWidth() const;
	UINT currentTargetHeight() const;
	HRESULT draw(D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed, UINT first, INT baseVertex);
	HRESULT createTargetSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality, DWORD usage,
		IDirect3DSurface9** surface, HANDLE* sharedHandle);
	HRESULT setConstants(float (*registers)[4], UINT count, std::uint64_t& version, UINT start, const float* data, UINT vectors);
	HRESULT getConstants(const float (*registers)[4], UINT count, UINT start, float* data, UINT vectors);

	Direct3D9* m_direct3D;
	HWND m_focusWindow;
	DWORD m_behaviorFlags;
	SDL_Window* m_window = nullptr;
	void* m_context = nullptr;
	GlApi m_gl;

	// Guards the device's state and objects: Direct3D 9 devices made multithreaded take calls from any thread.
	std::recursive_mutex m_mutex;
	// Guards the context's owner and depth: the OpenGL context is current on one thread at a time.
	std::mutex m_contextMutex;
	std::condition_variable m_contextFree;
	std::thread::id m_contextOwner;
	int m_contextDepth = 0;
	int m_contextWaiters = 0;
	std::vector<std::pair<GlKind, std::uintptr_t>> m_garbage;

	std::atomic<ULONG> m_publicReferences { 1 };
	std::atomic<ULONG> m_internalReferences { 0 };
	bool m_shutDown = false;
	int m_defaultPoolObjects = 0;
	bool m_lost = false;
	bool m_inScene = false;

	SwapChain* m_swapChain = nullptr;

	ComPtr<Surface> m_renderTarget;
	ComPtr<Surface> m_depthStencil;
	D3DVIEWPORT9 m_viewport = {};
	DWORD m_renderStates[256] = {};
	DWORD m_samplerStates[SamplerSlots][14] = {};
	bool m_samplerDirty[SamplerSlots] = {};
	ComPtr<IDirect3DBaseTexture9> m_textures[SamplerSlots];
	ComPtr<VertexDeclaration> m_declaration;
	ComPtr<VertexDeclaration> m_fvfDeclaration;
	DWORD m_fvf = 0;
	ComPtr<VertexBuffer> m_stream;
	UINT m_streamOffset = 0;
	UINT m_streamStride = 0;
	ComPtr<IndexBuffer> m_indices;
	ComPtr<VertexShader> m_vertexShader;
	ComPtr<PixelShader> m_pixelShader;
	alignas(16) float m_vertexConstants[VertexConstants][4] = {};
	alignas(16) float m_pixelConstants[PixelConstants][4] = {};
	std::uint64_t m_vertexConstantVersion = 1;
	std::uint64_t m_pixelConstantVersion = 1;

	bool m_framebufferDirty = true;
	bool m_framebufferComplete = false;
	bool m_statesDirty = true;
	GLuint m_framebuffer = 0;
	GLuint m_readFramebuffer = 0;
	GLuint m_writeFramebuffer = 0;
	GLuint m_vertexArray = 0;
	GLuint m_pipeline = 0;
	GLuint m_samplers[SamplerSlots] = {};
	GLuint m_userBuffer = 0;
	GLuint m_resolveBuffer = 0;
	UINT m_resolveWidth = 0;
	UINT m_resolveHeight = 0;
	GLint m_maxSamples = 0;
};

}
