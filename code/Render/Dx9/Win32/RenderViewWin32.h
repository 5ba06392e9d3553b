#pragma once

#include <cstdint>
#include <vector>
#include "Core/Misc/ComRef.h"
#include "Core/Ref.h"
#include "Platform/D3d9/D3d9.h"
#include "Render/IRenderView.h"

namespace korvane::render
{

class DeviceStateCache;
class IndexBufferDx9;
class ProgramWin32;
class RenderSystemWin32;
class RenderTargetWin32;
class VertexBufferDx9;

/*! A swap chain of the one device with a stack of render targets. The primary begin holds the
 * render system's lock until present; nested begin/end pairs switch to target sets inside the
 * frame. Targets, buffers and the program reach the device only at the next clear or draw,
 * and only when they differ from what is bound.
 */
class RenderViewWin32 : public IRenderView
{
	KORVANE_RTTI_CLASS;

public:
	RenderViewWin32(RenderSystemWin32* renderSystem, DeviceStateCache* stateCache, const D3DPRESENT_PARAMETERS& presentParameters,
		D3DFORMAT depthStencilFormat);

	~RenderViewWin32() override;

	int32_t lostDevice();

	int32_t resetDevice(IDirect3DDevice9* device);

	//! The system's parameters after a full-screen toggle or view reset; the viewport follows the size.
	void setPresentParameters(const D3DPRESENT_PARAMETERS& presentParameters);

	const D3DPRESENT_PARAMETERS& getPresentParameters() const { return m_presentParameters; }

	void close() override;

	bool reset(const RenderViewDefaultDesc& desc) override;

	void resize(int32_t width, int32_t height) override;

	int32_t getWidth() const override;

	int32_t getHeight() const override;

	bool isActive() const override;

	bool isFullScreen() const override;

	void setViewport(const Viewport& viewport) override;

	Viewport getViewport() const override;

	bool begin(RenderTargetSet* renderTargetSet, int32_t renderTarget, bool keepDepthStencil) override;

	bool begin() override;

	void clear(uint32_t clearMask, const Color4f* color, float depth, int32_t stencil) override;

	void setVertexBuffer(VertexBuffer* vertexBuffer) override;

	void setIndexBuffer(IndexBuffer* indexBuffer) override;

	void setProgram(IProgram* program) override;

	void draw(const Primitives& primitives) override;

	void end() override;

	void present() override;

	void pushMarker(const char* name) override;

	void popMarker() override;

private:
	struct TargetState
	{
		Viewport viewport;
		int32_t width;
		int32_t height;
		IDirect3DSurface9* colorSurface;
		IDirect3DSurface9* depthSurface;
		RenderTargetWin32* renderTarget;
	};

	Ref<RenderSystemWin32> m_renderSystem;
	DeviceStateCache* m_stateCache;
	ComRef<IDirect3DDevice9> m_device;
	D3DPRESENT_PARAMETERS m_presentParameters;
	D3DFORMAT m_depthStencilFormat;
	Viewport m_viewport;
	ComRef<IDirect3DSwapChain9> m_swapChain;
	ComRef<IDirect3DSurface9> m_backBuffer;
	ComRef<IDirect3DSurface9> m_depthStencil;
	ComRef<IDirect3DQuery9> m_syncQuery;
	std::vector<TargetState> m_targetStack;
	Ref<VertexBufferDx9> m_vertexBuffer;
	Ref<IndexBufferDx9> m_indexBuffer;
	Ref<ProgramWin32> m_program;
	bool m_targetsDirty = false;

	void bindTargets();
};

}
