#include "Platform/D3d9/Device.h"
#include "Platform/D3d9/DeviceInternal.h"

#include "Platform/D3d9/CubeTexture.h"
#include "Platform/D3d9/Direct3D9.h"
#include "Platform/D3d9/Formats.h"
#include "Platform/D3d9/IndexBuffer.h"
#include "Platform/D3d9/PixelShader.h"
#include "Platform/D3d9/Query.h"
#include "Platform/D3d9/ShaderCompiler.h"
#include "Platform/D3d9/Surface.h"
#include "Platform/D3d9/SwapChain.h"
#include "Platform/D3d9/Texture.h"
#include "Platform/D3d9/VertexBuffer.h"
#include "Platform/D3d9/VertexDeclaration.h"
#include "Platform/D3d9/VertexShader.h"
#include "Platform/D3d9/VolumeTexture.h"
#include "Platform/Win32/Win32Window.h"

#include <SDL2/SDL.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace korvane::d3d9
{

using namespace detail;

namespace
{

std::atomic<bool> g_deviceLost { false };
std::atomic<unsigned long long> g_callCounts[int(DeviceCall::Count)];
std::atomic<unsigned long long> g_contextBinds { 0 };

// Mesa's software rasterisers copy their whole pixel state (about 33 KB) into the frame's scene
// for every draw whose pixel constants changed, and free the scene once it is rasterised. The C
// library handed that memory back to the system at the end of every frame, so each frame faulted
// it in again, several pages a draw: from about a thousand draws a frame a draw cost 55-70 µs
// instead of 3. Freed memory is kept for the next frame instead (the process's heap keeps its peak).
void keepFrameMemory(const char* renderer)
{
	if (!renderer || (!std::strstr(renderer, "llvmpipe") && !std::strstr(renderer, "softpipe")))
		return;
	static std::once_flag once;
	std::call_once(once, [] { mallopt(M_TRIM_THRESHOLD, 512 << 20); });
}

}

void setDeviceLost(bool lost)
{
	g_deviceLost = lost;
}

bool isDeviceLostSet()
{
	return g_deviceLost;
}

unsigned long long getDeviceCallCount(DeviceCall call)
{
	return g_callCounts[int(call)].load(std::memory_order_relaxed);
}

unsigned long long getContextBindCount()
{
	return g_contextBinds.load(std::memory_order_relaxed);
}

void detail::countCall(DeviceCall call)
{
	g_callCounts[int(call)].fetch_add(1, std::memory_order_relaxed);
}


// ---------------------------------------------------------------------------
// Creation, references, context

SDL_Window* Device::contextWindow()
{
	// Made once, on the thread that makes the first device, and kept for the process.
	static SDL_Window* window = [] {
		korvane::win32::setGlAttributes();
		return SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
	}();
	return window;
}

Device::Device(Direct3D9* direct3D, HWND focusWindow, DWORD behaviorFlags)
	: m_direct3D(direct3D), m_focusWindow(focusWindow), m_behaviorFlags(behaviorFlags)
{
	m_direct3D->AddRef();
}

Device::~Device()
{
	// Deleting the context frees every OpenGL object still made on it. The last
	// resource may be released on any thread; no window is destroyed here.
	if (m_context)
	{
		SystemCall call;
		SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
	}
	m_direct3D->Release();
}

HRESULT Device::create(Direct3D9* direct3D, HWND focusWindow, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
	IDirect3DDevice9** device)
{
	Device* created = new Device(direct3D, focusWindow, behaviorFlags);
	HRESULT hr = D3D_OK;
	if (!created->initialize(parameters, hr))
	{
		created->Release();
		return hr;
	}
	*device = created;
	return D3D_OK;
}

bool Device::initialize(D3DPRESENT_PARAMETERS* parameters, HRESULT& result)
{
	HWND window = parameters->hDeviceWindow ? parameters->hDeviceWindow : m_focusWindow;
	if (!korvane::win32::getSdlWindow(window))
	{
		result = D3DERR_INVALIDCALL;
		return false;
	}
	// The context is made current on a hidden window of the layer, so that it
	// outlives the application's windows; presenting makes it current on the
	// target window for the copy.
	m_window = contextWindow();
	if (!m_window)
	{
		result = D3DERR_NOTAVAILABLE;
		return false;
	}
	SDL_GLContext context = nullptr;
	{
		SystemCall call;
		context = SDL_GL_CreateContext(m_window);
	}
	if (!context)
	{
		result = D3DERR_NOTAVAILABLE;
		return false;
	}
	m_context = context;
	if (!m_gl.load())
	{
		makeCurrent(m_window, nullptr);
		result = D3DERR_NOTAVAILABLE;
		return false;
	}
	keepFrameMemory(reinterpret_cast<const char*>(m_gl.GetString(GL_RENDERER)));
	m_gl.ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
	m_gl.FrontFace(FrontFace);
	m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
	m_gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
	m_gl.GetIntegerv(GL_MAX_SAMPLES, &m_maxSamples);
	m_gl.CreateFramebuffers(1, &m_framebuffer);
	m_gl.CreateFramebuffers(1, &m_readFramebuffer);
	m_gl.CreateFramebuffers(1, &m_writeFramebuffer);
	m_gl.NamedFramebufferDrawBuffer(m_writeFramebuffer, GL_COLOR_ATTACHMENT0);
	m_gl.NamedFramebufferReadBuffer(m_readFramebuffer, GL_COLOR_ATTACHMENT0);
	m_gl.NamedFramebufferDrawBuffer(m_framebuffer, GL_COLOR_ATTACHMENT0);
	m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
	m_gl.CreateVertexArrays(1, &m_vertexArray);
	m_gl.BindVertexArray(m_vertexArray);
	m_gl.CreateProgramPipelines(1, &m_pipeline);
	m_gl.BindProgramPipeline(m_pipeline);
	m_gl.CreateSamplers(SamplerSlots, m_samplers);
	for (int slot = 0; slot < SamplerSlots; ++slot)
		m_gl.BindSampler(GLuint(slot), m_samplers[slot]);
	m_gl.CreateBuffers(1, &m_userBuffer);
	makeCurrent(m_window, nullptr);

	D3DPRESENT_PARAMETERS p = *parameters;
	p.hDeviceWindow = window;
	result = makeImplicitSwapChain(p);
	if (FAILED(result))
		return false;
	*parameters = m_swapChain->parameters();
	applyWindowMode(m_swapChain->parameters());
	resetState();
	return true;
}

HRESULT Device::QueryInterface(REFIID riid, void** object)
{
	return queryUnknown(this, riid, object);
}

ULONG Device::AddRef()
{
	return ++m_publicReferences;
}

ULONG Device::Release()
{
	ULONG left = --m_publicReferences;
	if (left == 0)
		shutDown();
	return left;
}

void Device::addInternalReference()
{
	++m_internalReferences;
}

void Device::releaseInternalReference()
{
	if (--m_internalReferences == 0 && m_shutDown)
		delete this;
}

// The last outside reference is gone: drop what the device holds, which lets
// the objects it still keeps alive go; the device itself goes with the last of them.
void Device::shutDown()
{
	addInternalReference();
	{
		std::lock_guard lock(m_mutex);
		m_shutDown = true;
		unbindAll();
		m_fvfDeclaration.reset();
	}
	if (m_swapChain)
	{
		SwapChain* swapChain = m_swapChain;
		m_swapChain = nullptr;
		swapChain->Release();
	}
	releaseInternalReference();
}

void Device::defaultPoolObjectCreated()
{
	std::lock_guard lock(m_mutex);
	++m_defaultPoolObjects;
}

void Device::defaultPoolObjectDestroyed()
{
	std::lock_guard lock(m_mutex);
	--m_defaultPoolObjects;
}

void Device::deleteLater(GlKind kind, std::uintptr_t name)
{
	std::lock_guard lock(m_mutex);
	m_garbage.emplace_back(kind, name);
}

// Binding a context waits for the display server (a round trip on X), which a loaded machine
// can starve for seconds.
void Device::makeCurrent(SDL_Window* window, void* context)
{
	SystemCall call(context ? SystemCallKind::MakeCurrent : SystemCallKind::ReleaseContext);
	SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context));
}

Device::ContextScope::ContextScope(Device& device) : m_device(device)
{
	m_device.acquireContext();
}

Device::ContextScope::~ContextScope()
{
	m_device.releaseContext();
}

namespace
{

// SDL keeps the current context in thread-local data that it frees only for
// threads it started; threads of the engine that draw free it when they end.
struct ThreadCleanup
{
	~ThreadCleanup() { SDL_TLSCleanup(); }
};

}

void Device::acquireContext()
{
	static thread_local ThreadCleanup cleanup;
	(void)cleanup;
	std::unique_lock lock(m_contextMutex);
	std::thread::id self = std::this_thread::get_id();
	if (m_contextOwner == self)
	{
		++m_contextDepth;
		return;
	}
	++m_contextWaiters;
	m_contextFree.wait(lock, [&] { return m_contextOwner == std::thread::id(); });
	--m_contextWaiters;
	m_contextOwner = self;
	m_contextDepth = 1;
	lock.unlock();
	makeCurrent(m_window, m_context);
	g_contextBinds.fetch_add(1, std::memory_order_relaxed);
	collectGarbage();
}

bool Device::contextWanted()
{
	std::lock_guard lock(m_contextMutex);
	return m_contextWaiters > 0;
}

void Device::releaseContext()
{
	std::unique_lock lock(m_contextMutex);
	if (--m_contextDepth > 0)
		return;
	makeCurrent(m_window, nullptr);
	m_contextOwner = std::thread::id();
	lock.unlock();
	m_contextFree.notify_all();
}

void Device::collectGarbage()
{
	std::vector<std::pair<GlKind, std::uintptr_t>> garbage;
	{
		std::lock_guard lock(m_mutex);
		garbage.swap(m_garbage);
	}
	for (const auto& [kind, value] : garbage)
	{
		GLuint name = GLuint(value);
		switch (kind)
		{
		case GlKind::Texture: m_gl.DeleteTextures(1, &name); break;
		case GlKind::Renderbuffer: m_gl.DeleteRenderbuffers(1, &name); break;
		case GlKind::Buffer: m_gl.DeleteBuffers(1, &name); break;
		case GlKind::Program: m_gl.DeleteProgram(name); break;
		case GlKind::Sync: m_gl.DeleteSync(reinterpret_cast<GLsync>(value)); break;
		}
	}
}

HRESULT Device::makeImplicitSwapChain(const D3DPRESENT_PARAMETERS& parameters)
{
	if (parameters.MultiSampleType == 1 || int(parameters.MultiSampleType) > m_maxSamples || !backBufferFormat(parameters.BackBufferFormat))
		return D3DERR_INVALIDCALL;
	SwapChain* swapChain = new SwapChain(this, parameters, false);
	if (m_swapChain)
		m_swapChain->Release();
	m_swapChain = swapChain;
	return D3D_OK;
}

void Device::applyWindowMode(const D3DPRESENT_PARAMETERS& parameters)
{
	SDL_Window* window = korvane::win32::getSdlWindow(parameters.hDeviceWindow);
	if (!window)
		return;
	if (!parameters.Windowed)
	{
		SDL_SetWindowSize(window, int(parameters.BackBufferWidth), int(parameters.BackBufferHeight));
		SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
	}
	else if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)
		SDL_SetWindowFullscreen(window, 0);
}

// The state a device has after creation and after every Reset.
void Device::resetState()
{
	std::lock_guard lock(m_mutex);
	std::fill(std::begin(m_renderStates), std::end(m_renderStates), 0u);
	m_renderStates[D3DRS_ZENABLE] = D3DZB_FALSE;
	m_renderStates[D3DRS_FILLMODE] = D3DFILL_SOLID;
	m_renderStates[D3DRS_ZWRITEENABLE] = TRUE;
	m_renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
	m_renderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
	m_renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
	m_renderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
	m_renderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
	m_renderStates[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
	m_renderStates[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
	m_renderStates[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
	m_renderStates[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
	m_renderStates[D3DRS_STENCILMASK] = 0xFFFFFFFF;
	m_renderStates[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
	m_renderStates[D3DRS_COLORWRITEENABLE] = 0xF;
	m_renderStates[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
	for (int slot = 0; slot < SamplerSlots; ++slot)
	{
		DWORD* s = m_samplerStates[slot];
		std::fill(s, s + 14, 0u);
		s[D3DSAMP_ADDRESSU] = s[D3DSAMP_ADDRESSV] = s[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
		s[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
		s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
		s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
		s[D3DSAMP_MAXANISOTROPY] = 1;
		m_samplerDirty[slot] = true;
	}
	m_renderTarget.reset(m_swapChain->backBuffer());
	m_depthStencil.reset();
	const D3DPRESENT_PARAMETERS& p = m_swapChain->parameters();
	m_viewport = { 0, 0, p.BackBufferWidth, p.BackBufferHeight, 0.0f, 1.0f };
	std::memset(m_vertexConstants, 0, sizeof(m_vertexConstants));
	std::memset(m_pixelConstants, 0, sizeof(m_pixelConstants));
	++m_vertexConstantVersion;
	++m_pixelConstantVersion;
	m_framebufferDirty = true;
	m_statesDirty = true;
}

void Device::unbindAll()
{
	m_renderTarget.reset();
	m_depthStencil.reset();
	for (auto& texture : m_textures)
		texture.reset();
	m_declaration.reset();
	m_stream.reset();
	m_indices.reset();
	m_vertexShader.reset();
	m_pixelShader.reset();
	m_framebufferDirty = true;
}

bool Device::checkLost()
{
	if (g_deviceLost)
		m_lost = true;
	return m_lost;
}

// ---------------------------------------------------------------------------
// Device state

HRESULT Device::TestCooperativeLevel()
{
	std::lock_guard lock(m_mutex);
	if (g_deviceLost)
	{
		m_lost = true;
		return D3DERR_DEVICELOST;
	}
	return m_lost ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT Device::EvictManagedResources()
{
	// OpenGL manages video memory itself; managed data stays in memory here
	// anyway, so there is nothing the device could give back.
	return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D9** direct3D)
{
	if (!direct3D)
		return D3DERR_INVALIDCALL;
	m_direct3D->AddRef();
	*direct3D = m_direct3D;
	return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps)
{
	return m_direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, caps);
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
	if (swapChain != 0 || !m_swapChain)
		return D3DERR_INVALIDCALL;
	return m_swapChain->GetDisplayMode(mode);
}

HRESULT Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain)
{
	if (!parameters || !swapChain)
		return D3DERR_INVALIDCALL;
	*swapChain = nullptr;
	D3DPRESENT_PARAMETERS p = *parameters;
	if (!p.hDeviceWindow)
		p.hDeviceWindow = m_focusWindow;
	if (!korvane::win32::getSdlWindow(p.hDeviceWindow) || p.MultiSampleType == 1 || int(p.MultiSampleType) > m_maxSamples)
		return D3DERR_INVALIDCALL;
	if (!backBufferFormat(p.BackBufferFormat))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	SwapChain* created = new SwapChain(this, p, true);
	*parameters = created->parameters();
	*swapChain = created;
	return D3D_OK;
}

HRESULT Device::GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain)
{
	if (!swapChain || index != 0 || !m_swapChain)
		return D3DERR_INVALIDCALL;
	m_swapChain->AddRef();
	*swapChain = m_swapChain;
	return D3D_OK;
}

UINT Device::GetNumberOfSwapChains()
{
	return 1;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* parameters)
{
	if (!parameters)
		return D3DERR_INVALIDCALL;
	ContextScope context(*this);
	std::lock_guard lock(m_mutex);
	if (g_deviceLost)
	{
		m_lost = true;
		return D3DERR_DEVICELOST;
	}
	unbindAll();
	if (m_defaultPoolObjects > 0)
	{
		// Direct3D 9 refuses a reset while default-pool objects, render targets,
		// depth-stencil surfaces or additional swap chains are still alive.
		m_lost = true;
		return D3DERR_INVALIDCALL;
	}
	D3DPRESENT_PARAMETERS p = *parameters;
	if (!p.hDeviceWindow)
		p.hDeviceWindow = m_swapChain ? m_swapChain->parameters().hDeviceWindow : m_focusWindow;
	if (!p.Windowed)
	{
		p.BackBufferWidth = p.BackBufferWidth ? p.BackBufferWidth : 1;
		p.BackBufferHeight = p.BackBufferHeight ? p.BackBufferHeight : 1;
	}
	HRESULT hr = makeImplicitSwapChain(p);
	if (FAILED(hr))
	{
		m_lost = true;
		return hr;
	}
	*parameters = m_swapChain->parameters();
	applyWindowMode(m_swapChain->parameters());
	resetState();
	m_lost = false;
	return D3D_OK;
}

HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const RGNDATA* dirtyRegion)
{
	if (!m_swapChain)
		return D3DERR_INVALIDCALL;
	return presentSwapChain(m_swapChain);
}

HRESULT Device::presentSwapChain(SwapChain* swapChain)
{
	{
		std::lock_guard lock(m_mutex);
		if (checkLost())
			return D3DERR_DEVICELOST;
	}
	ContextScope context(*this);
	std::lock_guard lock(m_mutex);
	// The copy, the swap and the binds on the way wait for the rasteriser and the display.
	SystemCall call(SystemCallKind::Present);
	const D3DPRESENT_PARAMETERS& p = swapChain->parameters();
	SDL_Window* target = korvane::win32::getSdlWindow(p.hDeviceWindow);
	if (!target)
		return D3DERR_INVALIDCALL;
	Surface* backBuffer = swapChain->backBuffer();
	UINT width = backBuffer->width();
	UINT height = backBuffer->height();
	backBuffer->attach(m_readFramebuffer, GL_COLOR_ATTACHMENT0);
	GLuint source = m_readFramebuffer;
	if (backBuffer->samples() > 0)
	{
		// Resolve first: a multisampled copy cannot flip.
		if (!m_resolveBuffer || m_resolveWidth != width || m_resolveHeight != height)
		{
			if (m_resolveBuffer)
				m_gl.DeleteRenderbuffers(1, &m_resolveBuffer);
			m_gl.CreateRenderbuffers(1, &m_resolveBuffer);
			m_gl.NamedRenderbufferStorageMultisample(m_resolveBuffer, 0, GL_RGBA8, GLsizei(width), GLsizei(height));
			m_resolveWidth = width;
			m_resolveHeight = height;
		}
		m_gl.NamedFramebufferRenderbuffer(m_writeFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_resolveBuffer);
		m_gl.BlitNamedFramebuffer(m_readFramebuffer, m_writeFramebuffer, 0, 0, GLint(width), GLint(height), 0, 0, GLint(width),
			GLint(height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
		m_gl.NamedFramebufferReadBuffer(m_writeFramebuffer, GL_COLOR_ATTACHMENT0);
		source = m_writeFramebuffer;
	}
	makeCurrent(target, m_context);
	int drawableWidth = 0, drawableHeight = 0;
	SDL_GL_GetDrawableSize(target, &drawableWidth, &drawableHeight);
	m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
	// The back buffer is stored top row first; the window's framebuffer bottom row first.
	m_gl.BlitNamedFramebuffer(source, 0, 0, 0, GLint(width), GLint(height), 0, drawableHeight, drawableWidth, 0, GL_COLOR_BUFFER_BIT,
		(int(width) == drawableWidth && int(height) == drawableHeight) ? GL_NEAREST : GL_LINEAR);
	SDL_GL_SetSwapInterval(p.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
	SDL_GL_SwapWindow(target);
	m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
	makeCurrent(m_window, m_context);
	return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** backBuffer)
{
	if (swapChain != 0 || !m_swapChain)
		return D3DERR_INVALIDCALL;
	return m_swapChain->GetBackBuffer(index, type, backBuffer);
}

}
