/*
 * Owns the Direct3D 9 device and its main window, and makes the views, buffers, textures and
 * programs that use them. create() starts with a one-pixel back buffer; a default view later
 * resets the device to its real size. Buffers, textures, target sets and programs are created
 * under m_lock, which beginFrame() also takes and endFrame() gives back, so those creations wait
 * while a frame is drawn. Loss is noted in m_deviceLost by endFrame() or a failed reset, and
 * handleMessages() then retries until the device is back. resetDevice() carries out the full
 * sequence of letting go, resetting and rebuilding, and its callers hold m_lock.
 */
#include "Render/Dx9/Win32/RenderSystemWin32.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include "Core/Log/Log.h"
#include "Core/Thread/ScopedLock.h"
#include "Render/Dx9/CubeTextureDx9.h"
#include "Render/Dx9/DeviceStateCache.h"
#include "Render/Dx9/IndexBufferDx9.h"
#include "Render/Dx9/ResourceManagerDx9.h"
#include "Render/Dx9/SimpleTextureDx9.h"
#include "Render/Dx9/TypesDx9.h"
#include "Render/Dx9/VertexBufferDx9.h"
#include "Render/Dx9/VertexDeclarationCache.h"
#include "Render/Dx9/VolumeTextureDx9.h"
#include "Render/Dx9/ProgramResourceDx9.h"
#include "Render/Dx9/Win32/ProgramCompilerWin32.h"
#include "Render/Dx9/Win32/ProgramWin32.h"
#include "Render/Dx9/Win32/RenderTargetSetWin32.h"
#include "Render/Dx9/Win32/RenderViewWin32.h"
#include "Render/Dx9/Win32/ShaderObjectCache.h"

namespace korvane::render
{
namespace
{

const wchar_t* const c_windowClass = L"KorvaneRenderSystem";
const wchar_t* const c_defaultTitle = L"Korvane 2.0 DirectX 9.0 Renderer";
constexpr DWORD c_fullScreenStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD c_windowedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

DisplayMode toDisplayMode(const D3DDISPLAYMODE& mode)
{
	DisplayMode displayMode;
	displayMode.width = mode.Width;
	displayMode.height = mode.Height;
	displayMode.refreshRate = uint16_t(mode.RefreshRate);
	displayMode.colorBits = getColorBits(mode.Format);
	return displayMode;
}

// A version's major and minor numbers are its second and first byte.
void logOutdated(const wchar_t* stage, DWORD version)
{
	// The masks drop the upper word that marks the shader type: 0xFFFE0200 is logged as 2.0.
	log::error << L"Out dated shader model; need at least " << stage << L" 3.0 (device " << stage << L" "
		<< uint32_t((version >> 8) & 0xFF) << L"." << uint32_t(version & 0xFF) << L")" << Endl;
}

// Holds the system lock for a creation; waits without limit.
template <typename Object, typename Create>
Ref<Object> createLocked(Semaphore& lock, Object* object, Create create)
{
	// The object is constructed by the caller before the lock is taken; its create step runs
	// inside. Since result is declared after scope, the reference to an object that failed is
	// dropped while the lock is still held.
	ScopedLock scope(lock);
	Ref<Object> result = object;
	if (!result || !create(result.ptr()))
		return nullptr;
	return result;
}

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.RenderSystemWin32", 0, RenderSystemWin32, IRenderSystem)

RenderSystemWin32::RenderSystemWin32() = default;

RenderSystemWin32::~RenderSystemWin32()
{
	destroy();
}

// Can fail at several points and leave earlier members set. destroy() tests what it takes down, so
// it can follow a create() that stopped halfway.
bool RenderSystemWin32::create(const RenderSystemCreateDesc& desc)
{
	m_direct3D.attach(Direct3DCreate9(D3D_SDK_VERSION));
	if (!m_direct3D)
		return false;

	// The desktop mode is kept because its format later selects which adapter modes are counted
	// and listed.
	if (FAILED(m_direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &m_displayMode)))
		return false;

	D3DCAPS9 caps;
	std::memset(&caps, 0, sizeof(caps));
	HRESULT hr = m_direct3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
	if (FAILED(hr))
	{
		// Creation goes on with all capabilities zero: the shader version checks are skipped, and
		// the hardware flag further down is not added.
		std::memset(&caps, 0, sizeof(caps));
		log::warning << L"Unable to get device capabilities (" << int32_t(hr) << L"); may cause unexpected behavior" << Endl;
	}
	else
	{
		// A vertex shader version of 0.0 is let through, because software vertex processing can
		// run vertex shaders on the CPU. Pixel shaders have no such fallback, so anything below
		// 3.0 is refused.
		if (caps.VertexShaderVersion > D3DVS_VERSION(0, 0) && caps.VertexShaderVersion < D3DVS_VERSION(3, 0))
		{
			logOutdated(L"VS", caps.VertexShaderVersion);
			return false;
		}
		if (caps.PixelShaderVersion < D3DPS_VERSION(3, 0))
		{
			logOutdated(L"PS", caps.PixelShaderVersion);
			return false;
		}
	}

	HINSTANCE instance = GetModuleHandleW(nullptr);
	WNDCLASSEXW windowClass;
	std::memset(&windowClass, 0, sizeof(windowClass));
	windowClass.cbSize = sizeof(windowClass);
	windowClass.style = CS_HREDRAW | CS_VREDRAW;
	windowClass.lpfnWndProc = &RenderSystemWin32::wndProc;
	windowClass.cbWndExtra = 4;
	windowClass.hInstance = instance;
	windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(10000));
	windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
	windowClass.lpszClassName = c_windowClass;
	// The result is not checked: if the class is already registered this call fails, and the
	// window creation below still finds the class by its name.
	RegisterClassExW(&windowClass);

	// Without WS_VISIBLE and with no size, the window stays unseen until a default view shapes and
	// shows it. The last argument reaches wndProc in WM_CREATE, which stores it in the window.
	m_window = CreateWindowExW(0, c_windowClass, desc.windowTitle ? desc.windowTitle : c_defaultTitle, c_fullScreenStyle, 0, 0, 0, 0,
		nullptr, nullptr, instance, this);
	if (!m_window)
		return false;

	// ProgramWin32::destroy() takes no lock and may run on a loader thread, so the device has to
	// do locking of its own.
	DWORD flags = D3DCREATE_MULTITHREADED;
	if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
	{
		flags |= D3DCREATE_HARDWARE_VERTEXPROCESSING;
		log::debug << L"Using D3DCREATE_HARDWARE_VERTEXPROCESSING" << Endl;
	}

	std::memset(&m_presentParameters, 0, sizeof(m_presentParameters));
	// A device needs a back buffer before there is a view. An unknown format is allowed in
	// windowed mode and means the desktop's format.
	m_presentParameters.BackBufferWidth = 1;
	m_presentParameters.BackBufferHeight = 1;
	m_presentParameters.BackBufferFormat = D3DFMT_UNKNOWN;
	m_presentParameters.BackBufferCount = 1;
	m_presentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
	m_presentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
	m_presentParameters.hDeviceWindow = m_window;
	m_presentParameters.Windowed = TRUE;
	m_presentParameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;

	hr = m_direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window, flags, &m_presentParameters, m_device.getAssignable());
	if (FAILED(hr) || !m_device)
	{
		log::warning << L"CreateDevice failed; trying D3DCREATE_SOFTWARE_VERTEXPROCESSING..." << Endl;
		// The two vertex processing flags exclude each other, so one is removed before the other
		// is added. An adapter without hardware transform also arrives here, since its first
		// attempt named neither.
		flags = (flags & ~D3DCREATE_HARDWARE_VERTEXPROCESSING) | D3DCREATE_SOFTWARE_VERTEXPROCESSING;
		hr = m_direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window, flags, &m_presentParameters, m_device.getAssignable());
		if (FAILED(hr) || !m_device)
		{
			log::error << L"CreateDevice failed; unable to create device (" << int32_t(hr) << L")" << Endl;
			return false;
		}
	}

	m_resourceManager = new ResourceManagerDx9();
	m_shaderCache = new ShaderObjectCache();
	m_stateCache = new DeviceStateCache(m_device);
	m_declarationCache = new VertexDeclarationCache(m_device);

	m_mipBias = desc.mipBias;
	m_maxAnisotropy = desc.maxAnisotropy;
	return true;
}

// The manager, caches and shaders let go of their device objects before the device and the
// Direct3D object are released. The pointers are tested and cleared, so a second call finds
// nothing left to do.
void RenderSystemWin32::destroy()
{
	if (m_resourceManager)
	{
		m_resourceManager->lostDevice();
		m_resourceManager = nullptr;
	}
	if (m_stateCache)
	{
		m_stateCache->lostDevice();
		m_stateCache = nullptr;
	}
	if (m_declarationCache)
	{
		m_declarationCache->setDevice(nullptr);
		m_declarationCache = nullptr;
	}
	if (m_shaderCache)
	{
		m_shaderCache->clear();
		m_shaderCache = nullptr;
	}
	if (m_window)
	{
		// The window procedure must not reach a system that is going away.
		SetWindowLongPtrW(m_window, 0, 0);
		DestroyWindow(m_window);
		m_window = nullptr;
	}
	m_device.release();
	m_direct3D.release();
}

int32_t RenderSystemWin32::getDisplayModeCount() const
{
	// Counts modes of the desktop's format. getDisplayMode() passes the same format, so its
	// indexes run from 0 to this count less one.
	return m_direct3D ? int32_t(m_direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, m_displayMode.Format)) : 0;
}

DisplayMode RenderSystemWin32::getDisplayMode(int32_t index) const
{
	// Zeroed first, so that without a Direct3D object the result has zero width, height and
	// refresh rate.
	D3DDISPLAYMODE mode = {};
	if (m_direct3D)
		m_direct3D->EnumAdapterModes(D3DADAPTER_DEFAULT, m_displayMode.Format, UINT(index), &mode);
	return toDisplayMode(mode);
}

DisplayMode RenderSystemWin32::getCurrentDisplayMode() const
{
	return toDisplayMode(m_displayMode);
}

// Empties the message queue and returns at once while the device is present. After a loss it stays
// in the loop, handling messages and retrying, until the device is back or a quit message arrives;
// false means quit.
bool RenderSystemWin32::handleMessages()
{
	do
	{
		bool quit = false;
		MSG message;
		while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
		{
			// The messages behind WM_QUIT are still dispatched; the loop is left once the queue is
			// empty.
			if (message.message == WM_QUIT)
				quit = true;
			TranslateMessage(&message);
			DispatchMessageW(&message);
		}
		if (quit)
			return false;

		if (!m_deviceLost)
			return true;

		int32_t result;
		{
			ScopedLock lock(m_lock);
			// While the device is still lost it cannot be reset, so that answer waits for the next
			// round; only D3DERR_DEVICENOTRESET allows an attempt. If the reset fails, its
			// negative result keeps the loss flag set.
			result = m_device->TestCooperativeLevel();
			if (result == D3DERR_DEVICENOTRESET)
				result = resetDevice();
			if (result >= 0)
				m_deviceLost = false;
		}
		// The sleep is outside the lock's scope, so threads that create resources are not held up
		// by it.
		if (result < 0)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	} while (m_deviceLost);
	return true;
}

// Colour and depth surfaces used together must have the same sample type, so both formats have to
// support it. No lower count is tried: 8 samples on an adapter that offers 4 gives none.
D3DMULTISAMPLE_TYPE RenderSystemWin32::checkMultiSample(D3DMULTISAMPLE_TYPE type, D3DFORMAT depthStencilFormat, bool windowed) const
{
	if (SUCCEEDED(m_direct3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, windowed, type, nullptr)) &&
		SUCCEEDED(m_direct3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, depthStencilFormat, windowed, type, nullptr)))
		return type;
	return D3DMULTISAMPLE_NONE;
}

Ref<IRenderView> RenderSystemWin32::createRenderView(const RenderViewEmbeddedDesc& desc)
{
	HWND window = static_cast<HWND>(desc.window);
	RECT client = {};
	GetClientRect(window, &client);
	int32_t width = client.right - client.left;
	int32_t height = client.bottom - client.top;
	// The rectangle starts zeroed, so a failed GetClientRect() ends up at 10 by 10 just as an
	// empty client area does.
	if (width <= 0)
		width = 10;
	if (height <= 0)
		height = 10;

	D3DFORMAT depthStencilFormat = findDepthStencilFormat(m_direct3D, desc.depthBits, desc.stencilBits, D3DFMT_X8R8G8B8);
	if (depthStencilFormat == D3DFMT_UNKNOWN)
	{
		// Stored text that logs may be matched on: kept word for word.
		log::error << L"Render view failed; any of the required depth/stencil formats supported" << Endl;
		return nullptr;
	}

	// A local set, unlike in the default view: m_presentParameters stays as it is, and later
	// resets of the device go on using it.
	D3DPRESENT_PARAMETERS parameters;
	std::memset(&parameters, 0, sizeof(parameters));
	parameters.BackBufferWidth = UINT(width);
	parameters.BackBufferHeight = UINT(height);
	parameters.BackBufferFormat = D3DFMT_UNKNOWN;
	parameters.BackBufferCount = 1;
	parameters.MultiSampleType = checkMultiSample(getD3dMultiSample(desc.multiSample), depthStencilFormat, true);
	parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
	parameters.hDeviceWindow = window;
	parameters.Windowed = TRUE;
	parameters.PresentationInterval = desc.waitVBlank ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;

	Ref<RenderViewWin32> renderView = new RenderViewWin32(this, m_stateCache, parameters, depthStencilFormat);
	// The same call rebuilds the view after a device reset, so first creation and recovery share
	// one path.
	if (renderView->resetDevice(m_device) < 0)
	{
		renderView->close();
		return nullptr;
	}
	return renderView;
}

Ref<IRenderView> RenderSystemWin32::createRenderView(const RenderViewDefaultDesc& desc)
{
	setWindowMode(int32_t(desc.displayMode.width), int32_t(desc.displayMode.height), desc.fullScreen);
	ShowWindow(m_window, SW_SHOWNORMAL);

	D3DFORMAT depthStencilFormat = findDepthStencilFormat(m_direct3D, desc.depthBits, desc.stencilBits, D3DFMT_X8R8G8B8);
	if (depthStencilFormat == D3DFMT_UNKNOWN)
	{
		log::error << L"Render view failed; any of the required depth/stencil formats supported" << Endl;
		return nullptr;
	}

	// Written into the member because every later resetDevice() resets the device with these
	// values.
	std::memset(&m_presentParameters, 0, sizeof(m_presentParameters));
	m_presentParameters.BackBufferWidth = desc.displayMode.width;
	m_presentParameters.BackBufferHeight = desc.displayMode.height;
	// Named outright, since an unknown format is accepted for windowed mode but not for full
	// screen.
	m_presentParameters.BackBufferFormat = D3DFMT_X8R8G8B8;
	m_presentParameters.BackBufferCount = 1;
	m_presentParameters.MultiSampleType = checkMultiSample(getD3dMultiSample(desc.multiSample), depthStencilFormat, false);
	m_presentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
	m_presentParameters.hDeviceWindow = m_window;
	m_presentParameters.Windowed = desc.fullScreen ? FALSE : TRUE;
	m_presentParameters.PresentationInterval = desc.waitVBlank ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;

	// Not the full reset sequence: nothing is told and no sampler defaults are applied.
	HRESULT hr = m_device->Reset(&m_presentParameters);
	if (FAILED(hr))
	{
		log::error << L"Render view failed; unable to reset device, hr = " << int32_t(hr) << Endl;
		return nullptr;
	}

	Ref<RenderViewWin32> renderView = new RenderViewWin32(this, m_stateCache, m_presentParameters, depthStencilFormat);
	if (renderView->resetDevice(m_device) < 0)
	{
		renderView->close();
		return nullptr;
	}
	return renderView;
}

Ref<VertexBuffer> RenderSystemWin32::createVertexBuffer(const VertexElements& vertexElements, uint32_t bufferSize, bool dynamic)
{
	return createLocked(m_lock, new VertexBufferDx9(m_resourceManager, m_declarationCache, bufferSize),
		[&](VertexBufferDx9* buffer) { return buffer->create(m_device, vertexElements, dynamic); });
}

Ref<IndexBuffer> RenderSystemWin32::createIndexBuffer(IndexType indexType, uint32_t bufferSize, bool dynamic)
{
	return createLocked(m_lock, new IndexBufferDx9(m_resourceManager, indexType, bufferSize),
		[&](IndexBufferDx9* buffer) { return buffer->create(m_device, dynamic); });
}

Ref<ISimpleTexture> RenderSystemWin32::createSimpleTexture(const SimpleTextureCreateDesc& desc)
{
	return createLocked(
		m_lock, new SimpleTextureDx9(m_resourceManager), [&](SimpleTextureDx9* texture) { return texture->create(m_device, desc); });
}

Ref<ICubeTexture> RenderSystemWin32::createCubeTexture(const CubeTextureCreateDesc& desc)
{
	return createLocked(
		m_lock, new CubeTextureDx9(m_resourceManager), [&](CubeTextureDx9* texture) { return texture->create(m_device, desc); });
}

Ref<IVolumeTexture> RenderSystemWin32::createVolumeTexture(const VolumeTextureCreateDesc& desc)
{
	return createLocked(
		m_lock, new VolumeTextureDx9(m_resourceManager), [&](VolumeTextureDx9* texture) { return texture->create(m_device, desc); });
}

Ref<RenderTargetSet> RenderSystemWin32::createRenderTargetSet(const RenderTargetSetCreateDesc& desc)
{
	return createLocked(m_lock, new RenderTargetSetWin32(m_resourceManager, m_stateCache),
		[&](RenderTargetSetWin32* set) { return set->create(m_device, desc); });
}

Ref<IProgram> RenderSystemWin32::createProgram(const ProgramResource* programResource)
{
	// A resource of another type gives null before a program is made or the lock taken.
	const auto* resource = checkedCast<const ProgramResourceDx9>(programResource);
	if (!resource)
		return nullptr;
	// Programs created here share m_shaderCache, and holding the lock keeps their lookups and
	// insertions one at a time.
	return createLocked(m_lock, new ProgramWin32(m_resourceManager, m_stateCache),
		[&](ProgramWin32* program) { return program->create(m_device, m_shaderCache, resource); });
}

Ref<IProgramCompiler> RenderSystemWin32::createProgramCompiler() const
{
	// Made by name, so nothing else would make the linker keep the compiler's type record.
	forceLinkType(ProgramCompilerWin32::getClassTypeInfo());
	return checkedCast<IProgramCompiler>(TypeInfo::createInstanceByName(L"korvane.render.ProgramCompilerWin32").ptr());
}

bool RenderSystemWin32::beginFrame()
{
	// This wait has a limit, unlike the one for creations: when a long creation or reset holds the
	// lock, the frame is given up. After true the caller holds the lock until endFrame(); after
	// false it holds nothing and must not call endFrame().
	if (!m_lock.wait(1000))
		return false;
	if (m_deviceLost)
	{
		m_lock.release();
		return false;
	}
	return true;
}

void RenderSystemWin32::endFrame(bool lost)
{
	// Set before the lock is released, so the next beginFrame() already sees it. Passing false
	// does not clear an earlier loss; a successful reset does that.
	if (lost)
		m_deviceLost = true;
	m_lock.release();
}

bool RenderSystemWin32::resetForView(const D3DPRESENT_PARAMETERS& presentParameters, D3DFORMAT depthStencilFormat)
{
	ScopedLock lock(m_lock);
	// These values stay in place when the reset fails, so handleMessages() retries with them
	// unless the caller supplies others first.
	m_presentParameters = presentParameters;
	setWindowMode(int32_t(m_presentParameters.BackBufferWidth), int32_t(m_presentParameters.BackBufferHeight), !m_presentParameters.Windowed);
	ShowWindow(m_window, SW_SHOWNOACTIVATE);
	m_presentParameters.MultiSampleType = checkMultiSample(m_presentParameters.MultiSampleType, depthStencilFormat, false);
	// Must come before resetDevice(), which has the view rebuild itself, and after the sample type
	// above is settled.
	updatePrimaryView();
	// A view reset the device cannot take is reported, so that its caller can go back to
	// parameters that worked; the device stays lost until a reset succeeds.
	if (resetDevice() < 0)
	{
		m_deviceLost = true;
		return false;
	}
	m_deviceLost = false;
	return true;
}

void RenderSystemWin32::addRenderView(RenderViewWin32* renderView)
{
	m_renderViews.push_back(renderView);
}

void RenderSystemWin32::removeRenderView(RenderViewWin32* renderView)
{
	m_renderViews.remove(renderView);
}

// The front view is the earliest added of those still registered. It alone receives the device's
// parameters; the others keep their own.
void RenderSystemWin32::updatePrimaryView()
{
	if (m_renderViews.empty())
		return;
	m_renderViews.front()->setPresentParameters(m_presentParameters);
}

// Everything that holds device objects is told to let go first, because Reset() fails while
// default-pool resources or additional swap chains still exist. Rebuilding then runs through
// views, resources and caches. A negative result stops the sequence where it is and the next
// attempt starts from the top, so lostDevice() can reach an object twice without a resetDevice()
// between.
int32_t RenderSystemWin32::resetDevice()
{
	int32_t result = m_resourceManager->lostDevice();
	if (result < 0)
		return result;
	m_stateCache->lostDevice();
	m_declarationCache->setDevice(nullptr);
	for (RenderViewWin32* renderView : m_renderViews)
		renderView->lostDevice();

	result = m_device->Reset(&m_presentParameters);
	if (result < 0)
		return result;

	for (RenderViewWin32* renderView : m_renderViews)
	{
		result = renderView->resetDevice(m_device);
		if (result < 0)
			return result;
	}
	result = m_resourceManager->resetDevice(m_device);
	if (result < 0)
		return result;
	m_stateCache->resetDevice(m_device);
	m_declarationCache->setDevice(m_device);

	// Reset() puts sampler states back to Direct3D's defaults, so the configured ones are set
	// again here. The bias travels as the bit pattern of a float in an integer, hence the copy
	// instead of a cast: -1.0 is passed as 0xBF800000.
	uint32_t mipBias;
	std::memcpy(&mipBias, &m_mipBias, sizeof(mipBias));
	// The vertex-texture samplers get the same defaults as the pixel samplers.
	for (uint32_t sampler = 0; sampler < 8; ++sampler)
	{
		for (uint32_t base : { 0u, D3DVERTEXTEXTURESAMPLER0 })
		{
			m_stateCache->setSamplerState(base + sampler, D3DSAMP_MIPMAPLODBIAS, mipBias);
			m_stateCache->setSamplerState(base + sampler, D3DSAMP_MAXANISOTROPY, uint32_t(m_maxAnisotropy));
		}
	}
	log::debug << L"Device reset successful" << Endl;
	return 0;
}

// Takes the wanted client size. The window is first given that size as its outer size, then the
// frame is measured and added in a second call.
void RenderSystemWin32::setWindowMode(int32_t width, int32_t height, bool fullScreen)
{
	SetWindowLongW(m_window, GWL_STYLE, LONG(fullScreen ? c_fullScreenStyle : c_windowedStyle));
	// SWP_FRAMECHANGED makes the new style take effect on the frame, which the measurement below
	// relies on.
	SetWindowPos(m_window, fullScreen ? HWND_TOP : HWND_NOTOPMOST, 0, 0, width, height, SWP_NOMOVE | SWP_FRAMECHANGED);

	RECT windowRect = {};
	RECT clientRect = {};
	GetWindowRect(m_window, &windowRect);
	GetClientRect(m_window, &clientRect);
	// If an outer size of 1280 by 720 leaves a client area of 1274 by 691, the frame takes 6 and
	// 29, and the window becomes 1286 by 749.
	width += (windowRect.right - windowRect.left) - (clientRect.right - clientRect.left);
	height += (windowRect.bottom - windowRect.top) - (clientRect.bottom - clientRect.top);

	if (fullScreen)
		SetWindowPos(m_window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
	else
	{
		// At (128, 128) where the window fits there; else moved up and left until it fits, its
		// top-left corner (the title bar) kept on the screen when it is larger than the screen.
		int32_t x = 128;
		int32_t y = 128;
		RECT workArea = {};
		if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0))
		{
			// On a work area from 0 to 1366, a width of 1286 gives min(128, 80) = 80, while a
			// width of 1400 gives -34, which is raised to 0. If the query fails, the window stays
			// at (128, 128).
			x = std::max(std::min(x, int32_t(workArea.right) - width), int32_t(workArea.left));
			y = std::max(std::min(y, int32_t(workArea.bottom) - height), int32_t(workArea.top));
		}
		SetWindowPos(m_window, nullptr, x, y, width, height, SWP_NOZORDER);
	}
}

// Flips the mode and keeps the back buffer size. The window is restyled and the first view updated
// before the reset, which reads the changed parameters. If the reset fails the new mode stays
// chosen, and handleMessages() goes on trying it.
void RenderSystemWin32::toggleFullScreen()
{
	ScopedLock lock(m_lock);
	m_presentParameters.Windowed = m_presentParameters.Windowed ? FALSE : TRUE;
	setWindowMode(int32_t(m_presentParameters.BackBufferWidth), int32_t(m_presentParameters.BackBufferHeight), !m_presentParameters.Windowed);
	ShowWindow(m_window, SW_SHOWNOACTIVATE);
	updatePrimaryView();
	if (resetDevice() < 0)
		m_deviceLost = true;
}

LRESULT RenderSystemWin32::wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	// Null for messages that come before WM_CREATE has stored the pointer or after it has been
	// cleared, so the cases below test it before use.
	auto* renderSystem = reinterpret_cast<RenderSystemWin32*>(GetWindowLongPtrW(window, 0));
	switch (message)
	{
	case WM_CREATE:
		SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams));
		return 0;
	case WM_DESTROY:
		SetWindowLongPtrW(window, 0, 0);
		// Leads to WM_QUIT, on which handleMessages() returns false.
		PostQuitMessage(0);
		return 0;
	case WM_CLOSE:
		DestroyWindow(window);
		return 0;
	case WM_SETCURSOR:
		// The arrow is shown in windowed mode and hidden in full screen. Returning 1 stops further
		// handling from setting the cursor again.
		if (!renderSystem || renderSystem->m_presentParameters.Windowed)
			SetCursor(LoadCursorW(nullptr, IDC_ARROW));
		else
			SetCursor(nullptr);
		return 1;
	case WM_ERASEBKGND:
		// Reports the background as erased, so that Windows does not paint over the rendered
		// picture.
		return 1;
	case WM_KEYDOWN:
		// Ctrl+Return. The top bit of the key state marks a key held down, which makes the signed
		// result negative.
		if (wParam == WPARAM(VK_RETURN) && GetAsyncKeyState(VK_CONTROL) < 0 && renderSystem)
			renderSystem->toggleFullScreen();
		return 0;
	case WM_SYSKEYDOWN:
		// Alt+Return: bit 29 of lParam is set while Alt is held.
		if (wParam == WPARAM(VK_RETURN) && (lParam & (LPARAM(1) << 29)) && renderSystem)
			renderSystem->toggleFullScreen();
		return 0;
	default:
		return DefWindowProcW(window, message, wParam, lParam);
	}
}

}
