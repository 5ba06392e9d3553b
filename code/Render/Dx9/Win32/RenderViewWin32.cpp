/*
 * Runs a view's frames: it keeps a stack of render targets, records what to draw with, and passes
 * it to the device at the last moment. The outer begin takes the system lock and opens the scene,
 * nested begins push targets of a set, each end pops one, and present shows the result and
 * releases the lock. Pushing or popping only marks the targets dirty; the next clear or draw binds
 * them. Swap chain, back buffer and depth surface are dropped in lostDevice and made in
 * resetDevice.
 */
#include "Render/Dx9/Win32/RenderViewWin32.h"

#include <cstring>
#include "Core/Assert.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Render/Dx9/CurrentBindings.h"
#include "Render/Dx9/DeviceStateCache.h"
#include "Render/Dx9/IndexBufferDx9.h"
#include "Render/Dx9/TypesDx9.h"
#include "Render/Dx9/VertexBufferDx9.h"
#include "Render/Dx9/Win32/ProgramWin32.h"
#include "Render/Dx9/Win32/RenderSystemWin32.h"
#include "Render/Dx9/Win32/RenderTargetSetWin32.h"
#include "Render/Dx9/Win32/RenderTargetWin32.h"

namespace korvane::render
{
namespace
{

const char* const c_sourcePath = "code/Render/Dx9/Win32/RenderViewWin32";

// Reports a failure and carries on. The line comes from the caller, since __LINE__ in here would
// name this helper instead of the failing call.
void checkResult(HRESULT hr, int32_t line, const wchar_t* message)
{
	if (FAILED(hr))
		core::reportAssertion("SUCCEEDED(hr)", c_sourcePath, line, message);
}

Viewport fullViewport(int32_t width, int32_t height)
{
	Viewport viewport;
	viewport.width = width;
	viewport.height = height;
	return viewport;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.RenderViewWin32", RenderViewWin32, IRenderView)

RenderViewWin32::RenderViewWin32(RenderSystemWin32* renderSystem, DeviceStateCache* stateCache,
	const D3DPRESENT_PARAMETERS& presentParameters, D3DFORMAT depthStencilFormat)
	: m_renderSystem(renderSystem)
	, m_stateCache(stateCache)
	, m_presentParameters(presentParameters)
	, m_depthStencilFormat(depthStencilFormat)
	, m_viewport(fullViewport(int32_t(presentParameters.BackBufferWidth), int32_t(presentParameters.BackBufferHeight)))
{
	// Only registers the view. It has no device until resetDevice is called, and begin fails until
	// then.
	m_renderSystem->addRenderView(this);
}

RenderViewWin32::~RenderViewWin32() = default;

int32_t RenderViewWin32::lostDevice()
{
	log::debug << L"RenderViewWin32::lostDevice" << Endl;
	m_device.release();
	m_swapChain.release();
	m_backBuffer.release();
	m_depthStencil.release();
	m_syncQuery.release();
	// The entries refer to surfaces that are being released, so an open stack cannot survive the
	// loss. The buffers and program are forgotten as well and must be set again before the next
	// draw.
	m_targetStack.clear();
	m_vertexBuffer = nullptr;
	m_indexBuffer = nullptr;
	m_program = nullptr;
	return 0;
}

// Makes everything the view needs on this device, for a device reset as well as for a resize.
// Failures are returned as negative codes, except for the query, which the view can do without.
int32_t RenderViewWin32::resetDevice(IDirect3DDevice9* device)
{
	m_device = device;

	HRESULT hr;
	m_swapChain.release();
	// A windowed view gets a swap chain of its own, which lets several views share one device. A
	// full-screen view uses chain 0, the one the device was created with.
	if (m_presentParameters.Windowed)
	{
		hr = m_device->CreateAdditionalSwapChain(&m_presentParameters, m_swapChain.getAssignable());
		if (FAILED(hr))
		{
			log::error << L"Unable to create additional swap chain; hr = " << int32_t(hr) << Endl;
			return hr;
		}
	}
	else
	{
		hr = m_device->GetSwapChain(0, m_swapChain.getAssignable());
		if (FAILED(hr))
		{
			log::error << L"Reset device failed, unable to get primary swap chain" << Endl;
			return hr;
		}
	}

	hr = m_swapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, m_backBuffer.getAssignable());
	if (FAILED(hr))
	{
		log::error << L"Unable to get back buffer; hr = " << int32_t(hr) << Endl;
		return hr;
	}

	// Size and multisample type follow the back buffer, as the two are bound together.
	hr = m_device->CreateDepthStencilSurface(m_presentParameters.BackBufferWidth, m_presentParameters.BackBufferHeight,
		m_depthStencilFormat, m_presentParameters.MultiSampleType, 0, TRUE, m_depthStencil.getAssignable(), nullptr);
	if (FAILED(hr))
	{
		log::error << L"Unable to get depth/stencil surface; hr = " << int32_t(hr) << Endl;
		return hr;
	}

	hr = m_device->CreateQuery(D3DQUERYTYPE_EVENT, m_syncQuery.getAssignable());
	if (FAILED(hr))
	{
		log::warning << L"Unable to create synchronization query; hr = " << int32_t(hr) << Endl;
		// Without the query, present skips its wait for the GPU.
		m_syncQuery.release();
	}
	return 0;
}

// Records the parameters only; the swap chain and surfaces change at the next resetDevice. A
// viewport set earlier is replaced by the full area.
void RenderViewWin32::setPresentParameters(const D3DPRESENT_PARAMETERS& presentParameters)
{
	m_presentParameters = presentParameters;
	m_viewport = fullViewport(int32_t(m_presentParameters.BackBufferWidth), int32_t(m_presentParameters.BackBufferHeight));
}

void RenderViewWin32::close()
{
	lostDevice();
	if (m_renderSystem)
	{
		// The system's list may hold the last reference but this one.
		Ref<RenderSystemWin32> renderSystem = m_renderSystem;
		Ref<RenderViewWin32> self = this;
		renderSystem->removeRenderView(this);
	}
}

bool RenderViewWin32::reset(const RenderViewDefaultDesc& desc)
{
	// Works on a copy, so nothing in this function changes the view's own parameters. Window,
	// format and windowed mode carry over from the current ones.
	D3DPRESENT_PARAMETERS parameters = m_presentParameters;
	parameters.BackBufferWidth = desc.displayMode.width;
	parameters.BackBufferHeight = desc.displayMode.height;
	parameters.MultiSampleType = getD3dMultiSample(desc.multiSample);
	return m_renderSystem->resetForView(parameters, m_depthStencilFormat);
}

// Ignores sizes of zero or less and sizes equal to the current one, which saves rebuilding the
// swap chain for nothing. Without a device only the new size is stored, and the next resetDevice
// uses it.
void RenderViewWin32::resize(int32_t width, int32_t height)
{
	if (width <= 0 || height <= 0)
		return;
	if (UINT(width) == m_presentParameters.BackBufferWidth && UINT(height) == m_presentParameters.BackBufferHeight)
		return;
	m_presentParameters.BackBufferWidth = UINT(width);
	m_presentParameters.BackBufferHeight = UINT(height);
	m_viewport = fullViewport(width, height);
	if (m_device)
		checkResult(resetDevice(m_device), __LINE__, L"Failed to resize render view");
}

int32_t RenderViewWin32::getWidth() const
{
	return int32_t(m_presentParameters.BackBufferWidth);
}

int32_t RenderViewWin32::getHeight() const
{
	return int32_t(m_presentParameters.BackBufferHeight);
}

bool RenderViewWin32::isActive() const
{
	return m_device && GetForegroundWindow() == m_presentParameters.hDeviceWindow;
}

bool RenderViewWin32::isFullScreen() const
{
	return !m_presentParameters.Windowed;
}

// Outside a begin this sets the view's own viewport, which the next outer begin starts with.
// Inside one it changes only the top of the stack, so the change is gone after the matching end.
void RenderViewWin32::setViewport(const Viewport& viewport)
{
	if (m_targetStack.empty())
	{
		m_viewport = viewport;
		return;
	}
	m_targetStack.back().viewport = viewport;
	// The bytes are copied as they are, so the two structures must agree in field order and types
	// as well; the assertion checks the size alone.
	static_assert(sizeof(Viewport) == sizeof(D3DVIEWPORT9));
	D3DVIEWPORT9 d3dViewport;
	std::memcpy(&d3dViewport, &viewport, sizeof(d3dViewport));
	m_device->SetViewport(&d3dViewport);
}

Viewport RenderViewWin32::getViewport() const
{
	return m_targetStack.empty() ? m_viewport : m_targetStack.back().viewport;
}

bool RenderViewWin32::begin(RenderTargetSet* renderTargetSet, int32_t renderTarget, bool keepDepthStencil)
{
	auto* set = checkedCast<RenderTargetSetWin32>(renderTargetSet);
	if (!m_device || !set)
		return false;
	// An index outside the set fails rather than reading past its targets.
	RenderTargetWin32* target = set->getTarget(renderTarget);
	if (!target)
		return false;

	TargetState state;
	state.viewport = fullViewport(set->getWidth(), set->getHeight());
	state.width = target->getWidth();
	state.height = target->getHeight();
	state.colorSurface = target->getRenderSurface();
	state.depthSurface = set->getDepthStencilSurface();
	// Keeps the depth surface of the enclosing target, so that this pass can test against depth
	// already drawn. Direct3D 9 needs that surface to be at least as large as the new target and
	// of the same multisample type.
	if (keepDepthStencil && !m_targetStack.empty())
		state.depthSurface = m_targetStack.back().depthSurface;
	// A non-null target tells clear and end that this entry is not the back buffer.
	state.renderTarget = target;
	m_targetStack.push_back(state);

	m_targetsDirty = true;
	set->setContentValid(true);
	return true;
}

// On success the system lock stays held through end until present, so a begin that returned true
// must be followed by present. On failure nothing is held.
bool RenderViewWin32::begin()
{
	if (!m_renderSystem->beginFrame())
		return false;
	if (!m_device || FAILED(m_device->BeginScene()))
	{
		// The lock was already taken by beginFrame, so it has to be given back here; false means
		// the device is not marked lost.
		m_renderSystem->endFrame(false);
		return false;
	}

	TargetState state;
	state.viewport = m_viewport;
	state.width = getWidth();
	state.height = getHeight();
	state.colorSurface = m_backBuffer;
	state.depthSurface = m_depthStencil;
	state.renderTarget = nullptr;
	m_targetStack.push_back(state);
	m_targetsDirty = true;
	return true;
}

// Textures are unbound first because a target may still be bound for sampling from an earlier
// pass, and a surface must not be read and rendered into at once.
void RenderViewWin32::bindTargets()
{
	// The current program's textures are gone from the device now: it must be applied again,
	// or a program still current would draw without them.
	if (m_stateCache->unbindTextures())
		CurrentBindings::program = nullptr;

	const TargetState& state = m_targetStack.back();
	checkResult(m_device->SetRenderTarget(0, state.colorSurface), __LINE__, L"SetRenderTarget failed");
	checkResult(m_device->SetDepthStencilSurface(state.depthSurface), __LINE__, L"SetDepthStencilSurface failed");
	// Has to follow SetRenderTarget, which resets the viewport to the whole target.
	D3DVIEWPORT9 d3dViewport;
	std::memcpy(&d3dViewport, &state.viewport, sizeof(d3dViewport));
	checkResult(m_device->SetViewport(&d3dViewport), __LINE__, L"SetViewport failed");

	// Generated shaders read the target size from register 0 of both stages.
	const float targetSize[4] = { float(state.width), float(state.height), 0.0f, 0.0f };
	m_stateCache->setVertexConstants(0, targetSize, 1);
	m_stateCache->setPixelConstants(0, targetSize, 1);

	m_targetsDirty = false;
}

void RenderViewWin32::clear(uint32_t clearMask, const Color4f* color, float depth, int32_t stencil)
{
	if (m_targetStack.empty())
		return;
	// A pending target change is applied first; otherwise the clear would hit the target bound
	// before.
	if (m_targetsDirty)
		bindTargets();
	const TargetState& state = m_targetStack.back();
	if (state.renderTarget)
		state.renderTarget->clear(clearMask, color, depth, stencil);
	else
		m_device->Clear(0, nullptr, clearMask, packD3dColor(color), depth, DWORD(stencil));
}

// Only recorded, like the index buffer and program below; draw compares it with what the device
// has bound.
void RenderViewWin32::setVertexBuffer(VertexBuffer* vertexBuffer)
{
	m_vertexBuffer = checkedCast<VertexBufferDx9>(vertexBuffer);
}

void RenderViewWin32::setIndexBuffer(IndexBuffer* indexBuffer)
{
	m_indexBuffer = checkedCast<IndexBufferDx9>(indexBuffer);
}

void RenderViewWin32::setProgram(IProgram* program)
{
	m_program = checkedCast<ProgramWin32>(program);
}

void RenderViewWin32::draw(const Primitives& primitives)
{
	if (m_targetStack.empty() || !m_program)
		return;
	// Must come before activate: binding may unbind textures and forget the current program, and
	// activate is what applies the program again.
	if (m_targetsDirty)
		bindTargets();
	if (!m_program->activate())
		return;

	// The records in CurrentBindings are shared beyond this view, and equal pointers skip the
	// device calls. Code that binds a stream directly must therefore reset the record, as the
	// target's effect clear does.
	if (m_vertexBuffer != CurrentBindings::vertexBuffer)
	{
		if (m_vertexBuffer)
		{
			m_device->SetVertexDeclaration(m_vertexBuffer->getDeclaration());
			m_device->SetStreamSource(0, m_vertexBuffer->getD3dBuffer(), 0, m_vertexBuffer->getStride());
		}
		CurrentBindings::vertexBuffer = m_vertexBuffer;
	}
	if (m_indexBuffer != CurrentBindings::indexBuffer)
	{
		m_device->SetIndices(m_indexBuffer ? m_indexBuffer->getD3dBuffer() : nullptr);
		CurrentBindings::indexBuffer = m_indexBuffer;
	}

	const D3DPRIMITIVETYPE type = getD3dPrimitiveType(primitives.type);
	if (!primitives.indexed)
		m_device->DrawPrimitive(type, UINT(primitives.offset), UINT(primitives.count));
	else
		m_device->DrawIndexedPrimitive(type, 0, UINT(primitives.minIndex), UINT(primitives.maxIndex - primitives.minIndex),
			UINT(primitives.offset), UINT(primitives.count));
}

void RenderViewWin32::end()
{
	if (m_targetStack.empty())
		return;
	// The target is resolved before its entry is popped, so its texture is ready to be sampled by
	// the enclosing pass.
	RenderTargetWin32* target = m_targetStack.back().renderTarget;
	if (target)
		target->resolve();
	m_targetStack.pop_back();
	// For begin, begin with a set, end, end, the stack holds 1, 2, 1 and 0 entries: the first end
	// marks the back buffer for binding again, the second closes the scene.
	if (!m_targetStack.empty())
		m_targetsDirty = true;
	else
		m_device->EndScene();
}

void RenderViewWin32::present()
{
	// A missing swap chain gives an error that is not one of the two lost-device codes, so the
	// frame still reaches endFrame and releases the lock without marking the device lost.
	HRESULT hr = m_swapChain ? m_swapChain->Present(nullptr, nullptr, nullptr, nullptr, 0) : D3DERR_INVALIDCALL;
	if (SUCCEEDED(hr) && m_syncQuery)
	{
		// Waits until the GPU has finished the frame, which keeps the CPU from queuing frames
		// ahead of it. Any result other than S_FALSE, errors included, ends the wait.
		m_syncQuery->Issue(D3DISSUE_END);
		while (m_syncQuery->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE)
			;
	}
	m_renderSystem->endFrame(hr == D3DERR_DEVICELOST || hr == D3DERR_DEVICENOTRESET);
}

void RenderViewWin32::pushMarker(const char* name)
{
	// A null name becomes an empty one instead of being skipped, so each push still has an event
	// for popMarker to end.
	const std::wstring wideName = core::narrowToWide(name ? std::string(name) : std::string());
	D3DPERF_BeginEvent(0xFFFFFFFF, wideName.c_str());
}

void RenderViewWin32::popMarker()
{
	D3DPERF_EndEvent();
}

}
