#include "Platform/D3d9/Device.h"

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

#include <algorithm>
#include <atomic>
#include <cstring>

namespace korvane::d3d9
{
namespace
{

std::atomic<bool> g_deviceLost { false };

// Direct3D's front faces are the ones wound clockwise on screen; with the
// upper-left clip origin OpenGL sees the same winding, so its front face is
// clockwise too, and D3DCULL_CCW culls OpenGL's back faces.
constexpr GLenum FrontFace = GL_CW;

GLenum compareFunction(DWORD value)
{
	switch (value)
	{
	case D3DCMP_NEVER: return GL_NEVER;
	case D3DCMP_LESS: return GL_LESS;
	case D3DCMP_EQUAL: return GL_EQUAL;
	case D3DCMP_LESSEQUAL: return GL_LEQUAL;
	case D3DCMP_GREATER: return GL_GREATER;
	case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
	case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
	default: return GL_ALWAYS;
	}
}

GLenum blendFactor(DWORD value)
{
	switch (value)
	{
	case D3DBLEND_ZERO: return GL_ZERO;
	case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
	case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
	case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
	case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
	case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
	case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
	case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
	case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
	case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
	default: return GL_ONE;
	}
}

GLenum blendOperation(DWORD value)
{
	switch (value)
	{
	case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
	case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
	case D3DBLENDOP_MIN: return GL_MIN;
	case D3DBLENDOP_MAX: return GL_MAX;
	default: return GL_FUNC_ADD;
	}
}

GLenum stencilOperation(DWORD value)
{
	switch (value)
	{
	case D3DSTENCILOP_ZERO: return GL_ZERO;
	case D3DSTENCILOP_REPLACE: return GL_REPLACE;
	case D3DSTENCILOP_INCRSAT: return GL_INCR;
	case D3DSTENCILOP_DECRSAT: return GL_DECR;
	case D3DSTENCILOP_INVERT: return GL_INVERT;
	case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
	case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
	default: return GL_KEEP;
	}
}

GLint addressMode(DWORD value)
{
	switch (value)
	{
	case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
	case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
	case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
	case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
	default: return GL_REPEAT;
	}
}

bool primitive(D3DPRIMITIVETYPE type, UINT count, GLenum& mode, GLsizei& vertices)
{
	switch (type)
	{
	case D3DPT_POINTLIST: mode = GL_POINTS; vertices = GLsizei(count); return true;
	case D3DPT_LINELIST: mode = GL_LINES; vertices = GLsizei(count * 2); return true;
	case D3DPT_LINESTRIP: mode = GL_LINE_STRIP; vertices = GLsizei(count + 1); return true;
	case D3DPT_TRIANGLELIST: mode = GL_TRIANGLES; vertices = GLsizei(count * 3); return true;
	case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; vertices = GLsizei(count + 2); return true;
	case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; vertices = GLsizei(count + 2); return true;
	default: return false;
	}
}

struct AttributeFormat
{
	GLint size;
	GLenum type;
	GLboolean normalized;
};

bool attributeFormat(BYTE type, AttributeFormat& f)
{
	switch (type)
	{
	case D3DDECLTYPE_FLOAT1: f = { 1, GL_FLOAT, GL_FALSE }; return true;
	case D3DDECLTYPE_FLOAT2: f = { 2, GL_FLOAT, GL_FALSE }; return true;
	case D3DDECLTYPE_FLOAT3: f = { 3, GL_FLOAT, GL_FALSE }; return true;
	case D3DDECLTYPE_FLOAT4: f = { 4, GL_FLOAT, GL_FALSE }; return true;
	case D3DDECLTYPE_D3DCOLOR: f = { GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE }; return true;
	case D3DDECLTYPE_UBYTE4: f = { 4, GL_UNSIGNED_BYTE, GL_FALSE }; return true;
	case D3DDECLTYPE_UBYTE4N: f = { 4, GL_UNSIGNED_BYTE, GL_TRUE }; return true;
	case D3DDECLTYPE_SHORT2: f = { 2, GL_SHORT, GL_FALSE }; return true;
	case D3DDECLTYPE_SHORT4: f = { 4, GL_SHORT, GL_FALSE }; return true;
	case D3DDECLTYPE_SHORT2N: f = { 2, GL_SHORT, GL_TRUE }; return true;
	case D3DDECLTYPE_SHORT4N: f = { 4, GL_SHORT, GL_TRUE }; return true;
	case D3DDECLTYPE_USHORT2N: f = { 2, GL_UNSIGNED_SHORT, GL_TRUE }; return true;
	case D3DDECLTYPE_USHORT4N: f = { 4, GL_UNSIGNED_SHORT, GL_TRUE }; return true;
	case D3DDECLTYPE_FLOAT16_2: f = { 2, GL_HALF_FLOAT, GL_FALSE }; return true;
	case D3DDECLTYPE_FLOAT16_4: f = { 4, GL_HALF_FLOAT, GL_FALSE }; return true;
	default: return false;
	}
}

template <class T>
T* internal(IUnknown* object)
{
	return dynamic_cast<T*>(object);
}

TextureStorage* storageOf(IDirect3DBaseTexture9* texture)
{
	if (auto* t = dynamic_cast<Texture*>(texture))
		return &t->storage();
	if (auto* c = dynamic_cast<CubeTexture*>(texture))
		return &c->storage();
	if (auto* v = dynamic_cast<VolumeTexture*>(texture))
		return &v->storage();
	return nullptr;
}

bool backBufferFormat(D3DFORMAT format)
{
	return format == D3DFMT_UNKNOWN || format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8;
}

void colorToFloats(D3DCOLOR color, float out[4])
{
	out[0] = float((color >> 16) & 0xFF) / 255.0f;
	out[1] = float((color >> 8) & 0xFF) / 255.0f;
	out[2] = float(color & 0xFF) / 255.0f;
	out[3] = float((color >> 24) & 0xFF) / 255.0f;
}

// Binds `object` in `slot` (null unbinds); refused unless it is one of the layer's T.
template <class T, class I>
HRESULT setBound(std::recursive_mutex& mutex, ComPtr<T>& slot, I* object)
{
	T* bound = internal<T>(object);
	if (object && !bound)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(mutex);
	slot.reset(bound);
	return D3D_OK;
}

// Hands out what `slot` holds, with a reference of its own, or null.
template <class T, class I>
HRESULT getBound(std::recursive_mutex& mutex, const ComPtr<T>& slot, I** object)
{
	if (!object)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(mutex);
	*object = slot.get();
	if (*object)
		(*object)->AddRef();
	return D3D_OK;
}

template <class S, class I>
HRESULT createShader(Device* device, ShaderCode::Stage stage, const DWORD* function, I** shader)
{
	if (!shader)
		return D3DERR_INVALIDCALL;
	*shader = nullptr;
	ShaderCode code;
	if (!ShaderCode::read(function, code) || code.stage != stage)
		return D3DERR_INVALIDCALL;
	const BYTE* bytes = reinterpret_cast<const BYTE*>(function);
	std::lock_guard lock(device->mutex());
	*shader = new S(device, std::move(code), std::vector<BYTE>(bytes, bytes + ShaderCode::sizeOf(function)));
	return D3D_OK;
}

bool constantRange(UINT registers, UINT start, const float* data, UINT count)
{
	return data && start <= registers && count <= registers - start;
}

// A request for more levels than a full chain has is refused, as in Direct3D 9; none asks for all.
bool mipLevels(UINT& levels, UINT full)
{
	if (levels > full)
		return false;
	levels = levels == 0 ? full : levels;
	return true;
}

bool bufferArguments(UINT length, DWORD usage, D3DPOOL pool, HANDLE* sharedHandle)
{
	return length != 0 && !sharedHandle && pool != D3DPOOL_SCRATCH && !((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED);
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
		SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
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
	SDL_GLContext context = SDL_GL_CreateContext(m_window);
	if (!context)
	{
		result = D3DERR_NOTAVAILABLE;
		return false;
	}
	m_context = context;
	if (!m_gl.load())
	{
		SDL_GL_MakeCurrent(m_window, nullptr);
		result = D3DERR_NOTAVAILABLE;
		return false;
	}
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
	SDL_GL_MakeCurrent(m_window, nullptr);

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
	m_contextFree.wait(lock, [&] { return m_contextOwner == std::thread::id(); });
	m_contextOwner = self;
	m_contextDepth = 1;
	lock.unlock();
	SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context));
	collectGarbage();
}

void Device::releaseContext()
{
	std::unique_lock lock(m_contextMutex);
	if (--m_contextDepth > 0)
		return;
	SDL_GL_MakeCurrent(m_window, nullptr);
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
	SDL_GL_MakeCurrent(target, static_cast<SDL_GLContext>(m_context));
	int drawableWidth = 0, drawableHeight = 0;
	SDL_GL_GetDrawableSize(target, &drawableWidth, &drawableHeight);
	m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
	// The back buffer is stored top row first; the window's framebuffer bottom row first.
	m_gl.BlitNamedFramebuffer(source, 0, 0, 0, GLint(width), GLint(height), 0, drawableHeight, drawableWidth, 0, GL_COLOR_BUFFER_BIT,
		(int(width) == drawableWidth && int(height) == drawableHeight) ? GL_NEAREST : GL_LINEAR);
	SDL_GL_SetSwapInterval(p.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
	SDL_GL_SwapWindow(target);
	m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
	SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context));
	return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** backBuffer)
{
	if (swapChain != 0 || !m_swapChain)
		return D3DERR_INVALIDCALL;
	return m_swapChain->GetBackBuffer(index, type, backBuffer);
}

// ---------------------------------------------------------------------------
// Resources

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
	IDirect3DTexture9** texture, HANDLE* sharedHandle)
{
	if (!texture)
		return D3DERR_INVALIDCALL;
	*texture = nullptr;
	const FormatInfo* info = formatInfo(format);
	if (!info || !info->texture || width == 0 || height == 0 || sharedHandle || pool == D3DPOOL_SCRATCH)
		return D3DERR_INVALIDCALL;
	if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !info->renderTarget))
		return D3DERR_INVALIDCALL;
	if ((usage & D3DUSAGE_DEPTHSTENCIL) || ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
		return D3DERR_INVALIDCALL;
	if (!mipLevels(levels, fullMipCount(width, height, 1)))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*texture = new Texture(this, *info, width, height, levels, usage, pool);
	return D3D_OK;
}

HRESULT Device::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
	IDirect3DVolumeTexture9** texture, HANDLE* sharedHandle)
{
	if (!texture)
		return D3DERR_INVALIDCALL;
	*texture = nullptr;
	const FormatInfo* info = formatInfo(format);
	if (!info || !info->texture || width == 0 || height == 0 || depth == 0 || sharedHandle || pool == D3DPOOL_SCRATCH ||
		(usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
		return D3DERR_INVALIDCALL;
	if (!mipLevels(levels, fullMipCount(width, height, depth)))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*texture = new VolumeTexture(this, *info, width, height, depth, levels, usage, pool);
	return D3D_OK;
}

HRESULT Device::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
	IDirect3DCubeTexture9** texture, HANDLE* sharedHandle)
{
	if (!texture)
		return D3DERR_INVALIDCALL;
	*texture = nullptr;
	const FormatInfo* info = formatInfo(format);
	if (!info || !info->texture || edgeLength == 0 || sharedHandle || pool == D3DPOOL_SCRATCH || (usage & D3DUSAGE_DEPTHSTENCIL))
		return D3DERR_INVALIDCALL;
	if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !info->renderTarget))
		return D3DERR_INVALIDCALL;
	if (!mipLevels(levels, fullMipCount(edgeLength, edgeLength, 1)))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*texture = new CubeTexture(this, *info, edgeLength, levels, usage, pool);
	return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
	HANDLE* sharedHandle)
{
	if (!buffer)
		return D3DERR_INVALIDCALL;
	*buffer = nullptr;
	if (!bufferArguments(length, usage, pool, sharedHandle))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*buffer = new VertexBuffer(this, length, usage, fvf, pool);
	return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
	HANDLE* sharedHandle)
{
	if (!buffer)
		return D3DERR_INVALIDCALL;
	*buffer = nullptr;
	if (!bufferArguments(length, usage, pool, sharedHandle) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*buffer = new IndexBuffer(this, length, usage, format, pool);
	return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality,
	BOOL lockable, IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
	return createTargetSurface(width, height, format, multiSample, quality, D3DUSAGE_RENDERTARGET, surface, sharedHandle);
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality,
	BOOL discard, IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
	return createTargetSurface(width, height, format, multiSample, quality, D3DUSAGE_DEPTHSTENCIL, surface, sharedHandle);
}

// A render target or depth-stencil surface of its own: `usage` says which.
HRESULT Device::createTargetSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality,
	DWORD usage, IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
	if (!surface)
		return D3DERR_INVALIDCALL;
	*surface = nullptr;
	const FormatInfo* info = formatInfo(format);
	bool fits = info && (usage == D3DUSAGE_DEPTHSTENCIL ? info->depth : info->renderTarget);
	if (!fits || width == 0 || height == 0 || sharedHandle || multiSample == 1 || int(multiSample) > m_maxSamples || quality > 0)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*surface = new Surface(this, *info, width, height, usage, UINT(multiSample), true);
	return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** surface,
	HANDLE* sharedHandle)
{
	if (!surface)
		return D3DERR_INVALIDCALL;
	*surface = nullptr;
	const FormatInfo* info = formatInfo(format);
	if (!info || info->depth || width == 0 || height == 0 || sharedHandle || pool == D3DPOOL_MANAGED)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*surface = new Surface(this, *info, width, height, pool);
	return D3D_OK;
}

HRESULT Device::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest, const RECT* destRect,
	D3DTEXTUREFILTERTYPE filter)
{
	Surface* from = internal<Surface>(source);
	Surface* to = internal<Surface>(dest);
	if (!from || !to || from == to || from->kind() == Surface::Kind::SystemMemory || to->kind() == Surface::Kind::SystemMemory ||
		from->format().depth != to->format().depth)
		return D3DERR_INVALIDCALL;
	RECT s = sourceRect ? *sourceRect : RECT { 0, 0, LONG(from->width()), LONG(from->height()) };
	RECT d = destRect ? *destRect : RECT { 0, 0, LONG(to->width()), LONG(to->height()) };
	// A multisampled source is resolved, which needs equal rectangles.
	if (from->samples() > 0 && (s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top))
		return D3DERR_INVALIDCALL;
	ContextScope context(*this);
	std::lock_guard lock(m_mutex);
	bool depth = from->format().depth;
	GLenum attachment = depth ? (from->format().stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT) : GL_COLOR_ATTACHMENT0;
	from->attach(m_readFramebuffer, attachment);
	to->attach(m_writeFramebuffer, attachment);
	GLbitfield mask = depth ? (GL_DEPTH_BUFFER_BIT | (from->format().stencil ? GL_STENCIL_BUFFER_BIT : 0)) : GL_COLOR_BUFFER_BIT;
	m_gl.BlitNamedFramebuffer(m_readFramebuffer, m_writeFramebuffer, s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom,
		mask, (filter == D3DTEXF_LINEAR && !depth) ? GL_LINEAR : GL_NEAREST);
	m_gl.NamedFramebufferRenderbuffer(m_readFramebuffer, attachment, GL_RENDERBUFFER, 0);
	m_gl.NamedFramebufferRenderbuffer(m_writeFramebuffer, attachment, GL_RENDERBUFFER, 0);
	return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface)
{
	Surface* from = internal<Surface>(renderTarget);
	Surface* to = internal<Surface>(destSurface);
	if (!from || !to || from->kind() == Surface::Kind::SystemMemory || to->kind() != Surface::Kind::SystemMemory || from->samples() > 0 ||
		from->format().depth || from->format().compressed || from->width() != to->width() || from->height() != to->height() ||
		from->format().format != to->format().format)
		return D3DERR_INVALIDCALL;
	ContextScope context(*this);
	std::lock_guard lock(m_mutex);
	from->attach(m_readFramebuffer, GL_COLOR_ATTACHMENT0);
	m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
	m_gl.ReadPixels(0, 0, GLsizei(from->width()), GLsizei(from->height()), from->format().dataFormat, from->format().dataType, to->memory());
	m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	m_gl.NamedFramebufferRenderbuffer(m_readFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
	return D3D_OK;
}

// ---------------------------------------------------------------------------
// Targets, scene, clear, states

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* renderTarget)
{
	Surface* surface = internal<Surface>(renderTarget);
	if (index != 0 || !surface || surface->kind() == Surface::Kind::SystemMemory || surface->format().depth)
		return D3DERR_INVALIDCALL;
	D3DSURFACE_DESC desc;
	surface->GetDesc(&desc);
	if (!(desc.Usage & D3DUSAGE_RENDERTARGET))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	m_renderTarget.reset(surface);
	// Setting render target 0 makes the viewport the whole target, as in Direct3D 9.
	m_viewport = { 0, 0, surface->width(), surface->height(), 0.0f, 1.0f };
	m_framebufferDirty = true;
	m_statesDirty = true;
	return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget)
{
	if (!renderTarget || index != 0)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*renderTarget = m_renderTarget.get();
	if (!*renderTarget)
		return D3DERR_NOTFOUND;
	(*renderTarget)->AddRef();
	return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* depthStencil)
{
	Surface* surface = internal<Surface>(depthStencil);
	if (depthStencil && (!surface || !surface->format().depth))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	m_depthStencil.reset(surface);
	m_framebufferDirty = true;
	return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** depthStencil)
{
	if (!depthStencil)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*depthStencil = m_depthStencil.get();
	if (!*depthStencil)
		return D3DERR_NOTFOUND;
	(*depthStencil)->AddRef();
	return D3D_OK;
}

HRESULT Device::BeginScene()
{
	acquireContext();
	std::lock_guard lock(m_mutex);
	if (m_inScene)
	{
		releaseContext();
		return D3DERR_INVALIDCALL;
	}
	m_inScene = true;
	return D3D_OK;
}

HRESULT Device::EndScene()
{
	{
		std::lock_guard contextLock(m_contextMutex);
		if (m_contextOwner != std::this_thread::get_id())
			return D3DERR_INVALIDCALL; // the scene belongs to another thread
	}
	{
		std::lock_guard lock(m_mutex);
		if (!m_inScene)
			return D3DERR_INVALIDCALL;
		m_inScene = false;
		m_gl.Flush();
	}
	releaseContext();
	return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
	if ((count && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
		return D3DERR_INVALIDCALL;
	ContextScope context(*this);
	std::lock_guard lock(m_mutex);
	// Direct3D 9 clears nothing when depth or stencil is asked for without a
	// depth-stencil surface. A stencil clear of a format without stencil only
	// drops the stencil part, so the frame's usual clear keeps working.
	if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depthStencil)
		return D3DERR_INVALIDCALL;
	bindFramebuffer();
	std::vector<D3DRECT> areas;
	if (count == 0)
		areas.push_back({ 0, 0, LONG(currentTargetWidth()), LONG(currentTargetHeight()) });
	else
		areas.assign(rects, rects + count);
	float rgba[4];
	colorToFloats(color, rgba);
	GLint stencilValue = GLint(stencil & 0xFF);
	bool clearColor = (flags & D3DCLEAR_TARGET) && m_renderTarget;
	bool clearDepth = (flags & D3DCLEAR_ZBUFFER) && m_depthStencil;
	bool clearStencil = (flags & D3DCLEAR_STENCIL) && m_depthStencil && m_depthStencil->format().stencil;
	// Clears ignore the write masks and stay inside the viewport.
	m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	m_gl.DepthMask(GL_TRUE);
	m_gl.StencilMask(0xFF);
	m_gl.Enable(GL_SCISSOR_TEST);
	for (const D3DRECT& area : areas)
	{
		LONG left = std::max<LONG>(area.x1, LONG(m_viewport.X));
		LONG top = std::max<LONG>(area.y1, LONG(m_viewport.Y));
		LONG right = std::min<LONG>(area.x2, LONG(m_viewport.X + m_viewport.Width));
		LONG bottom = std::min<LONG>(area.y2, LONG(m_viewport.Y + m_viewport.Height));
		if (right <= left || bottom <= top)
			continue;
		m_gl.Scissor(left, top, right - left, bottom - top);
		if (clearColor)
			m_gl.ClearNamedFramebufferfv(m_framebuffer, GL_COLOR, 0, rgba);
		if (clearDepth && clearStencil)
			m_gl.ClearNamedFramebufferfi(m_framebuffer, GL_DEPTH_STENCIL, 0, z, stencilValue);
		else if (clearDepth)
			m_gl.ClearNamedFramebufferfv(m_framebuffer, GL_DEPTH, 0, &z);
		else if (clearStencil)
			m_gl.ClearNamedFramebufferiv(m_framebuffer, GL_STENCIL, 0, &stencilValue);
	}
	m_gl.Disable(GL_SCISSOR_TEST);
	m_statesDirty = true;
	return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport)
{
	if (!viewport)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	m_viewport = *viewport;
	m_statesDirty = true;
	return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport)
{
	if (!viewport)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*viewport = m_viewport;
	return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
	if (DWORD(state) >= 256)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	m_renderStates[state] = value;
	m_statesDirty = true;
	return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
	if (DWORD(state) >= 256 || !value)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*value = m_renderStates[state];
	return D3D_OK;
}

int Device::samplerSlot(DWORD stage)
{
	if (stage < 16)
		return int(stage);
	if (stage >= D3DVERTEXTEXTURESAMPLER0 && stage < D3DVERTEXTEXTURESAMPLER0 + 8)
		return 16 + int(stage - D3DVERTEXTEXTURESAMPLER0);
	return -1;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
	int slot = samplerSlot(stage);
	if (slot < 0 || (texture && !storageOf(texture)))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	m_textures[slot].reset(texture);
	return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
	int slot = samplerSlot(stage);
	if (slot < 0)
		return D3DERR_INVALIDCALL;
	return getBound(m_mutex, m_textures[slot], texture);
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
	int slot = samplerSlot(sampler);
	if (slot < 0 || type < 1 || type > 13)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	m_samplerStates[slot][type] = value;
	m_samplerDirty[slot] = true;
	return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
	int slot = samplerSlot(sampler);
	if (slot < 0 || type < 1 || type > 13 || !value)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*value = m_samplerStates[slot][type];
	return D3D_OK;
}

// ---------------------------------------------------------------------------
// Drawing

UINT Device::currentTargetWidth() const
{
	return m_renderTarget ? m_renderTarget->width() : 1;
}

UINT Device::currentTargetHeight() const
{
	return m_renderTarget ? m_renderTarget->height() : 1;
}

void Device::attachSurface(GLuint framebuffer, GLenum attachment, Surface* surface)
{
	if (surface)
		surface->attach(framebuffer, attachment);
	else
		m_gl.NamedFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, 0);
}

void Device::bindFramebuffer()
{
	m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
	if (!m_framebufferDirty)
		return;
	attachSurface(m_framebuffer, GL_COLOR_ATTACHMENT0, m_renderTarget.get());
	m_gl.NamedFramebufferRenderbuffer(m_framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
	if (m_depthStencil)
		attachSurface(m_framebuffer, m_depthStencil->format().stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
			m_depthStencil.get());
	m_framebufferDirty = false;
}

void Device::applyRenderStates()
{
	const DWORD* rs = m_renderStates;
	m_gl.Viewport(GLint(m_viewport.X), GLint(m_viewport.Y), GLsizei(m_viewport.Width), GLsizei(m_viewport.Height));
	m_gl.DepthRange(m_viewport.MinZ, m_viewport.MaxZ);
	if (rs[D3DRS_ZENABLE])
	{
		m_gl.Enable(GL_DEPTH_TEST);
		m_gl.DepthFunc(compareFunction(rs[D3DRS_ZFUNC]));
	}
	else
		m_gl.Disable(GL_DEPTH_TEST);
	m_gl.DepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
	switch (rs[D3DRS_CULLMODE])
	{
	case D3DCULL_CW:
		m_gl.Enable(GL_CULL_FACE);
		m_gl.CullFace(GL_FRONT);
		break;
	case D3DCULL_CCW:
		m_gl.Enable(GL_CULL_FACE);
		m_gl.CullFace(GL_BACK);
		break;
	default:
		m_gl.Disable(GL_CULL_FACE);
		break;
	}
	switch (rs[D3DRS_FILLMODE])
	{
	case D3DFILL_POINT: m_gl.PolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
	case D3DFILL_WIREFRAME: m_gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
	default: m_gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
	}
	if (rs[D3DRS_ALPHABLENDENABLE])
	{
		m_gl.Enable(GL_BLEND);
		m_gl.BlendFunc(blendFactor(rs[D3DRS_SRCBLEND]), blendFactor(rs[D3DRS_DESTBLEND]));
		m_gl.BlendEquation(blendOperation(rs[D3DRS_BLENDOP]));
	}
	else
		m_gl.Disable(GL_BLEND);
	DWORD mask = rs[D3DRS_COLORWRITEENABLE];
	m_gl.ColorMask((mask & 1) ? GL_TRUE : GL_FALSE, (mask & 2) ? GL_TRUE : GL_FALSE, (mask & 4) ? GL_TRUE : GL_FALSE,
		(mask & 8) ? GL_TRUE : GL_FALSE);
	if (rs[D3DRS_STENCILENABLE])
	{
		m_gl.Enable(GL_STENCIL_TEST);
		m_gl.StencilFunc(compareFunction(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF]), GLuint(rs[D3DRS_STENCILMASK]));
		m_gl.StencilOp(stencilOperation(rs[D3DRS_STENCILFAIL]), stencilOperation(rs[D3DRS_STENCILZFAIL]),
			stencilOperation(rs[D3DRS_STENCILPASS]));
	}
	else
		m_gl.Disable(GL_STENCIL_TEST);
	m_gl.StencilMask(GLuint(rs[D3DRS_STENCILWRITEMASK]));
	m_statesDirty = false;
}

void Device::applySampler(int slot)
{
	if (!m_samplerDirty[slot])
		return;
	const DWORD* s = m_samplerStates[slot];
	GLuint sampler = m_samplers[slot];
	bool minLinear = s[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
	GLint minFilter;
	switch (s[D3DSAMP_MIPFILTER])
	{
	case D3DTEXF_NONE: minFilter = minLinear ? GL_LINEAR : GL_NEAREST; break;
	case D3DTEXF_POINT: minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
	default: minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
	}
	m_gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
	m_gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
	m_gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, addressMode(s[D3DSAMP_ADDRESSU]));
	m_gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, addressMode(s[D3DSAMP_ADDRESSV]));
	m_gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_R, addressMode(s[D3DSAMP_ADDRESSW]));
	float border[4];
	colorToFloats(s[D3DSAMP_BORDERCOLOR], border);
	m_gl.SamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
	float bias;
	std::memcpy(&bias, &s[D3DSAMP_MIPMAPLODBIAS], sizeof(bias));
	m_gl.SamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, bias);
	m_gl.SamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(s[D3DSAMP_MAXMIPLEVEL]));
	bool anisotropic = s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || s[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
	float anisotropy = anisotropic ? float(std::clamp<DWORD>(s[D3DSAMP_MAXANISOTROPY], 1, 16)) : 1.0f;
	m_gl.SamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_KORVANE, anisotropy);
	m_samplerDirty[slot] = false;
}

void Device::bindTexture(int slot, GLuint unit)
{
	applySampler(slot);
	TextureStorage* storage = m_textures[slot] ? storageOf(m_textures[slot].get()) : nullptr;
	m_gl.BindTextureUnit(unit, storage ? storage->texture(*this) : 0);
}

void Device::setupVertexInput(GLuint buffer, UINT offset, UINT stride)
{
	const std::vector<D3DVERTEXELEMENT9>* elements = nullptr;
	if (m_declaration)
		elements = &m_declaration->elements();
	for (GLuint location = 0; location < 16; ++location)
		m_gl.DisableVertexArrayAttrib(m_vertexArray, location);
	for (const ShaderInput& input : m_vertexShader->program().code().inputs)
	{
		const D3DVERTEXELEMENT9* match = nullptr;
		if (elements)
			for (const D3DVERTEXELEMENT9& e : *elements)
				if (e.Stream == 0 && e.Usage == input.usage && e.UsageIndex == input.usageIndex)
				{
					match = &e;
					break;
				}
		AttributeFormat format;
		if (!match || !attributeFormat(match->Type, format))
		{
			// Direct3D 9 reads (0, 0, 0, 1) for an input the declaration does not feed.
			m_gl.VertexAttrib4f(input.location, 0.0f, 0.0f, 0.0f, 1.0f);
			continue;
		}
		m_gl.EnableVertexArrayAttrib(m_vertexArray, input.location);
		m_gl.VertexArrayAttribFormat(m_vertexArray, input.location, format.size, format.type, format.normalized, match->Offset);
		m_gl.VertexArrayAttribBinding(m_vertexArray, input.location, 0);
	}
	m_gl.VertexArrayVertexBuffer(m_vertexArray, 0, buffer, GLintptr(offset), GLsizei(stride));
}

bool Device::prepareDraw()
{
	if (!m_vertexShader || !m_pixelShader || !m_renderTarget)
		return false;
	bindFramebuffer();
	ShaderProgram& vertex = m_vertexShader->program();
	ShaderProgram& pixel = m_pixelShader->program();
	GLuint vertexProgram = vertex.program(*this);
	GLuint pixelProgram = pixel.program(*this);
	if (!vertexProgram || !pixelProgram)
		return false;
	m_gl.UseProgramStages(m_pipeline, GL_VERTEX_SHADER_BIT, vertexProgram);
	m_gl.UseProgramStages(m_pipeline, GL_FRAGMENT_SHADER_BIT, pixelProgram);
	vertex.uploadConstants(m_gl, m_vertexConstants, m_vertexConstantVersion);
	pixel.uploadConstants(m_gl, m_pixelConstants, m_pixelConstantVersion);
	// Half a pixel right and down in clip space: Direct3D 9's pixel centres. The
	// vertical shift is 1/256 pixel short of a half: OpenGL, seeing the target
	// upside down, breaks ties on horizontal edges the other way round, and this
	// gives an edge through pixel centres to the pixels below it, as Direct3D's
	// top-left rule does.
	float fixup[4] = { 1.0f / float(currentTargetWidth()), -(127.0f / 128.0f) / float(currentTargetHeight()), 0.0f, 0.0f };
	vertex.setFixup(m_gl, fixup);
	float alpha[4] = { float(m_renderStates[D3DRS_ALPHATESTENABLE] ? m_renderStates[D3DRS_ALPHAFUNC] : D3DCMP_ALWAYS),
		float(m_renderStates[D3DRS_ALPHAREF] & 0xFF), 0.0f, 0.0f };
	pixel.setFixup(m_gl, alpha);
	if (m_statesDirty)
		applyRenderStates();
	for (const ShaderSampler& s : vertex.code().samplers)
		bindTexture(int(s.unit), s.unit);
	for (const ShaderSampler& s : pixel.code().samplers)
		bindTexture(int(s.unit), s.unit);
	return true;
}

HRESULT Device::draw(D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed, UINT first, INT baseVertex)
{
	GLenum mode;
	GLsizei vertices;
	if (!primitive(type, primitiveCount, mode, vertices))
		return D3DERR_INVALIDCALL;
	if (primitiveCount == 0)
		return D3D_OK;
	ContextScope context(*this);
	std::lock_guard lock(m_mutex);
	if (!m_stream || (indexed && !m_indices) || !prepareDraw())
		return D3DERR_INVALIDCALL;
	setupVertexInput(m_stream->buffer(), m_streamOffset, m_streamStride);
	if (!indexed)
	{
		m_gl.DrawArrays(mode, GLint(first), vertices);
		return D3D_OK;
	}
	m_gl.VertexArrayElementBuffer(m_vertexArray, m_indices->buffer());
	bool wide = m_indices->format() == D3DFMT_INDEX32;
	std::uintptr_t offset = std::uintptr_t(first) * (wide ? 4 : 2);
	m_gl.DrawElementsBaseVertex(mode, vertices, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset), baseVertex);
	return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
	return draw(type, primitiveCount, false, startVertex, 0);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
	UINT startIndex, UINT primitiveCount)
{
	return draw(type, primitiveCount, true, startIndex, baseVertexIndex);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT vertexStride)
{
	GLenum mode;
	GLsizei vertices;
	if (!vertexData || vertexStride == 0 || !primitive(type, primitiveCount, mode, vertices))
		return D3DERR_INVALIDCALL;
	ContextScope context(*this);
	std::lock_guard lock(m_mutex);
	// Direct3D 9 leaves stream 0 unset after a draw from user memory.
	m_stream.reset();
	m_streamOffset = 0;
	m_streamStride = 0;
	if (primitiveCount == 0)
		return D3D_OK;
	if (!prepareDraw())
		return D3DERR_INVALIDCALL;
	m_gl.NamedBufferData(m_userBuffer, GLsizeiptr(vertices) * GLsizeiptr(vertexStride), vertexData, GL_STREAM_DRAW);
	setupVertexInput(m_userBuffer, 0, vertexStride);
	m_gl.DrawArrays(mode, 0, vertices);
	return D3D_OK;
}

// ---------------------------------------------------------------------------
// Declarations, shaders, streams, constants

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration)
{
	if (!elements || !declaration)
		return D3DERR_INVALIDCALL;
	*declaration = nullptr;
	UINT count = 0;
	for (const D3DVERTEXELEMENT9* e = elements; e->Stream != 0xFF; ++e, ++count)
	{
		AttributeFormat format;
		if (count >= MAXD3DDECLLENGTH || !attributeFormat(e->Type, format) || e->Usage > D3DDECLUSAGE_SAMPLE)
			return D3DERR_INVALIDCALL;
	}
	std::lock_guard lock(m_mutex);
	*declaration = new VertexDeclaration(this, elements);
	return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
	std::lock_guard lock(m_mutex);
	HRESULT hr = setBound(m_mutex, m_declaration, declaration);
	if (SUCCEEDED(hr))
		m_fvf = 0;
	return hr;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration)
{
	return getBound(m_mutex, m_declaration, declaration);
}

HRESULT Device::SetFVF(DWORD fvf)
{
	std::vector<D3DVERTEXELEMENT9> elements;
	if (!VertexDeclaration::fromFvf(fvf, elements))
		return D3DERR_INVALIDCALL;
	elements.push_back(D3DDECL_END());
	std::lock_guard lock(m_mutex);
	if (fvf != m_fvf || !m_fvfDeclaration)
	{
		VertexDeclaration* declaration = new VertexDeclaration(this, elements.data());
		m_fvfDeclaration.attach(declaration);
	}
	m_declaration = m_fvfDeclaration;
	m_fvf = fvf;
	return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf)
{
	if (!fvf)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*fvf = m_fvf;
	return D3D_OK;
}

HRESULT Device::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader)
{
	return createShader<VertexShader>(this, ShaderCode::Vertex, function, shader);
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader)
{
	return setBound(m_mutex, m_vertexShader, shader);
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** shader)
{
	return getBound(m_mutex, m_vertexShader, shader);
}

HRESULT Device::SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount)
{
	return setConstants(m_vertexConstants, VertexConstants, m_vertexConstantVersion, startRegister, data, vector4fCount);
}

HRESULT Device::GetVertexShaderConstantF(UINT startRegister, float* data, UINT vector4fCount)
{
	return getConstants(m_vertexConstants, VertexConstants, startRegister, data, vector4fCount);
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes, UINT stride)
{
	VertexBuffer* b = internal<VertexBuffer>(buffer);
	if (stream != 0 || (buffer && !b))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	m_stream.reset(b);
	m_streamOffset = offsetInBytes;
	m_streamStride = stride;
	return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offsetInBytes, UINT* stride)
{
	if (stream != 0 || !buffer || !offsetInBytes || !stride)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*buffer = m_stream.get();
	if (*buffer)
		(*buffer)->AddRef();
	*offsetInBytes = m_streamOffset;
	*stride = m_streamStride;
	return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indexData)
{
	return setBound(m_mutex, m_indices, indexData);
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** indexData)
{
	return getBound(m_mutex, m_indices, indexData);
}

HRESULT Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader)
{
	return createShader<PixelShader>(this, ShaderCode::Pixel, function, shader);
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader)
{
	return setBound(m_mutex, m_pixelShader, shader);
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** shader)
{
	return getBound(m_mutex, m_pixelShader, shader);
}

HRESULT Device::SetPixelShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount)
{
	return setConstants(m_pixelConstants, PixelConstants, m_pixelConstantVersion, startRegister, data, vector4fCount);
}

HRESULT Device::GetPixelShaderConstantF(UINT startRegister, float* data, UINT vector4fCount)
{
	return getConstants(m_pixelConstants, PixelConstants, startRegister, data, vector4fCount);
}

HRESULT Device::setConstants(float (*registers)[4], UINT count, std::uint64_t& version, UINT start, const float* data, UINT vectors)
{
	if (!constantRange(count, start, data, vectors))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	std::memcpy(registers[start], data, std::size_t(vectors) * 16);
	++version;
	return D3D_OK;
}

HRESULT Device::getConstants(const float (*registers)[4], UINT count, UINT start, float* data, UINT vectors)
{
	if (!constantRange(count, start, data, vectors))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	std::memcpy(data, registers[start], std::size_t(vectors) * 16);
	return D3D_OK;
}

// ---------------------------------------------------------------------------
// Queries

HRESULT Device::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query)
{
	if (type != D3DQUERYTYPE_EVENT)
		return D3DERR_NOTAVAILABLE;
	if (!query)
		return D3D_OK; // a null out-pointer asks whether the type is supported
	std::lock_guard lock(m_mutex);
	*query = new Query(this);
	return D3D_OK;
}

HRESULT Device::issueQuery(std::uintptr_t& sync)
{
	ContextScope context(*this);
	std::lock_guard lock(m_mutex);
	if (sync)
		m_gl.DeleteSync(reinterpret_cast<GLsync>(sync));
	sync = reinterpret_cast<std::uintptr_t>(m_gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
	return D3D_OK;
}

HRESULT Device::pollQuery(std::uintptr_t sync, bool flush)
{
	ContextScope context(*this);
	std::lock_guard lock(m_mutex);
	GLenum status = m_gl.ClientWaitSync(reinterpret_cast<GLsync>(sync), flush ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, 0);
	return (status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED || status == GL_WAIT_FAILED) ? S_OK : S_FALSE;
}

}
