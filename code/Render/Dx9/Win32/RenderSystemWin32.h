#pragma once

#include <cstdint>
#include "Core/Misc/ComRef.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Thread/Semaphore.h"
#include "Platform/D3d9/D3d9.h"
#include "Platform/Win32/Win32Window.h"
#include "Render/IRenderSystem.h"

namespace korvane::render
{

class DeviceStateCache;
class RenderViewWin32;
class ResourceManagerDx9;
class ShaderObjectCache;
class VertexDeclarationCache;

/*! The render system over Direct3D 9: the render window, the one device of the process, its
 * views and device resources, and the caches shared by views and programs.
 *
 * The system lock (recursive) keeps resource creation, device resets and full-screen toggles
 * out of a frame: a view's begin takes it (at most 1000 ms) and present releases it. A lost
 * device is noticed at present; handleMessages then keeps pumping and resetting, 100 ms apart,
 * until the device and every device resource work again.
 */
class RenderSystemWin32 : public IRenderSystem
{
	KORVANE_RTTI_CLASS;

public:
	RenderSystemWin32();

	~RenderSystemWin32() override;

	bool create(const RenderSystemCreateDesc& desc) override;

	void destroy() override;

	int32_t getDisplayModeCount() const override;

	DisplayMode getDisplayMode(int32_t index) const override;

	DisplayMode getCurrentDisplayMode() const override;

	bool handleMessages() override;

	Ref<IRenderView> createRenderView(const RenderViewEmbeddedDesc& desc) override;

	Ref<IRenderView> createRenderView(const RenderViewDefaultDesc& desc) override;

	Ref<VertexBuffer> createVertexBuffer(const VertexElements& vertexElements, uint32_t bufferSize, bool dynamic) override;

	Ref<IndexBuffer> createIndexBuffer(IndexType indexType, uint32_t bufferSize, bool dynamic) override;

	Ref<ISimpleTexture> createSimpleTexture(const SimpleTextureCreateDesc& desc) override;

	Ref<ICubeTexture> createCubeTexture(const CubeTextureCreateDesc& desc) override;

	Ref<IVolumeTexture> createVolumeTexture(const VolumeTextureCreateDesc& desc) override;

	Ref<RenderTargetSet> createRenderTargetSet(const RenderTargetSetCreateDesc& desc) override;

	Ref<IProgram> createProgram(const ProgramResource* programResource) override;

	Ref<IProgramCompiler> createProgramCompiler() const override;

	//! Waits at most 1000 ms for the system lock and keeps it; false on time-out or a lost device.
	bool beginFrame();

	//! Marks the device lost when asked, then releases the lock of beginFrame.
	void endFrame(bool lost);

	//! False when the device could not be reset with them; it then stays lost until a reset succeeds.
	bool resetForView(const D3DPRESENT_PARAMETERS& presentParameters, D3DFORMAT depthStencilFormat);

	void addRenderView(RenderViewWin32* renderView);

	void removeRenderView(RenderViewWin32* renderView);

	bool isDeviceLost() const { return m_deviceLost; }

	HWND getWindow() const { return m_window; }

	IDirect3DDevice9* getDevice() const { return m_device; }

	DeviceStateCache* getStateCache() const { return m_stateCache; }

	ResourceManagerDx9* getResourceManager() const { return m_resourceManager; }

	Semaphore& getLock() { return m_lock; }

private:
	ComRef<IDirect3D9> m_direct3D;
	ComRef<IDirect3DDevice9> m_device;
	D3DPRESENT_PARAMETERS m_presentParameters = {};
	D3DDISPLAYMODE m_displayMode = {};
	HWND m_window = nullptr;
	Ref<ResourceManagerDx9> m_resourceManager;
	Ref<ShaderObjectCache> m_shaderCache;
	Ref<DeviceStateCache> m_stateCache;
	Ref<VertexDeclarationCache> m_declarationCache;
	RefArray<RenderViewWin32> m_renderViews;
	// The device lock (recursive): a frame holds it from begin to present; device resource creation, device recovery and full-screen switches take it.
	Semaphore m_lock;
	float m_mipBias = 0.0f;
	int32_t m_maxAnisotropy = 1;
	bool m_deviceLost = false;

	int32_t resetDevice();

	void setWindowMode(int32_t width, int32_t height, bool fullScreen);

	void toggleFullScreen();

	void updatePrimaryView();

	D3DMULTISAMPLE_TYPE checkMultiSample(D3DMULTISAMPLE_TYPE type, D3DFORMAT depthStencilFormat, bool windowed) const;

	static LRESULT wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

}
