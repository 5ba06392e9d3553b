/*
 * Exercises the device as a whole: what the adapter reports, loss and reset, swap chains, full
 * screen, multisampling, use from several threads, and the rules for locking textures and buffers.
 * Most drawing tests bind shaders and a texture, draw a quad over the full target and compare a
 * pixel read back from it. Resets recur throughout, and they succeed only once render targets,
 * extra swap chains and fetched back buffers have been released, so the order of releases matters.
 */
#include "ShaderFixture.h"

#include <SDL2/SDL.h>

#include <thread>

namespace
{

class DeviceTest : public ShaderFixture
{
protected:
	// The lost state is a global switch, so it is cleared even when a test stops halfway;
	// otherwise the following tests would start with a lost device.
	void TearDown() override
	{
		korvane::d3d9::setDeviceLost(false);
		ShaderFixture::TearDown();
	}
};

TEST_F(DeviceTest, AdapterReportsShaderModel3AndModes)
{
	D3DCAPS9 caps;
	ASSERT_EQ(m_direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
	EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
	EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
	EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);

	D3DDISPLAYMODE desktop;
	ASSERT_EQ(m_direct3D->GetAdapterDisplayMode(0, &desktop), D3D_OK);
	EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
	EXPECT_GT(desktop.Width, 0u);
	// Valid mode indices run from 0 to count - 1, so asking for index count below has to fail.
	UINT count = m_direct3D->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
	ASSERT_GE(count, 1u);
	D3DDISPLAYMODE mode;
	EXPECT_EQ(m_direct3D->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 0, &mode), D3D_OK);
	EXPECT_GT(mode.Width, 0u);
	EXPECT_EQ(m_direct3D->EnumAdapterModes(0, D3DFMT_X8R8G8B8, count, &mode), D3DERR_INVALIDCALL);
	// A format without modes gives a count of zero, not an error.
	EXPECT_EQ(m_direct3D->GetAdapterModeCount(0, D3DFMT_R5G6B5), 0u);
}

TEST_F(DeviceTest, FormatChecksAnswerAsTheDeviceOffers)
{
	struct Case
	{
		DWORD usage;
		D3DRESOURCETYPE type;
		D3DFORMAT format;
		bool supported;
	};
	// Depth formats are accepted only for depth use, and the compressed and luminance formats pass
	// as textures but not as render targets.
	const Case cases[] = {
		{ D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, true },
		{ D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, true },
		{ D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X4S4, true },
		{ D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, false },
		{ D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_A16B16G16R16F, true },
		{ D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_R32F, true },
		{ D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_L8, false },
		{ D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_DXT1, false },
		{ 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5, true },
		{ 0, D3DRTYPE_TEXTURE, D3DFMT_L8, true },
		{ 0, D3DRTYPE_TEXTURE, D3DFMT_A2R10G10B10, false },
	};
	// Comparing with D3D_OK first turns every error code into "not supported", so the table
	// doesn't fix which error is returned.
	for (const Case& c : cases)
		EXPECT_EQ(m_direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format) == D3D_OK, c.supported)
			<< "format " << c.format << " usage " << c.usage;

	DWORD quality = 0;
	EXPECT_EQ(m_direct3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE, D3DMULTISAMPLE_4_SAMPLES, &quality), D3D_OK);
	// The number of quality levels, not the highest one: 1 means that only level 0 can be used.
	EXPECT_EQ(quality, 1u);
	// llvmpipe offers 4 samples at most; larger counts are refused, so callers fall back.
	EXPECT_EQ(m_direct3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE, D3DMULTISAMPLE_16_SAMPLES, nullptr),
		D3DERR_NOTAVAILABLE);
	// Creation has to agree with the check above and refuse 16 samples too.
	IDirect3DSurface9* surface = nullptr;
	EXPECT_EQ(m_device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_16_SAMPLES, 0, FALSE, &surface, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, LostDeviceResetsOnceTheSwitchIsClearedAndManagedDataSurvives)
{
	use(PassVertexShader, TexturePixelShader);
	// One texel of a distinct colour fills the quad, so any pixel can be compared, both now and
	// after the reset.
	IDirect3DTexture9* managed = texture(1, 1, { D3DCOLOR_ARGB(0xFF, 0x11, 0x22, 0x33) });
	ASSERT_EQ(m_device->SetTexture(0, managed), D3D_OK);
	ASSERT_EQ(drawStrip(fullQuad(0)), D3D_OK);
	EXPECT_EQ(pixel(readBackBuffer(), 4, 4), bgra(0x11, 0x22, 0x33, 0xFF));
	ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

	// While the switch is on, presenting, asking for the state and resetting all answer that the
	// device is lost.
	korvane::d3d9::setDeviceLost(true);
	EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
	EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
	// A size other than 64 × 64, so the reset's effect on the back buffer can be seen later.
	D3DPRESENT_PARAMETERS p = presentParameters(32, 16);
	EXPECT_EQ(m_device->Reset(&p), D3DERR_DEVICELOST);

	korvane::d3d9::setDeviceLost(false);
	// Clearing the switch doesn't restore the device; it only makes a reset possible. Until one
	// succeeds, the state is "not reset".
	EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
	// A render target still alive keeps the reset from succeeding, as in Direct3D 9.
	IDirect3DSurface9* target = nullptr;
	ASSERT_EQ(m_device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr), D3D_OK);
	EXPECT_EQ(m_device->Reset(&p), D3DERR_INVALIDCALL);
	// The refused reset changed nothing, so the device still waits for one.
	EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
	// With the last render target gone, the same parameters now succeed.
	target->Release();
	ASSERT_EQ(m_device->Reset(&p), D3D_OK);
	EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);

	// Reset unbound everything and sized the back buffer anew.
	IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
	// The pointer starts as a non-null dummy, so a null afterwards must have been written by the
	// call.
	ASSERT_EQ(m_device->GetTexture(0, &bound), D3D_OK);
	EXPECT_EQ(bound, nullptr);
	D3DVIEWPORT9 viewport;
	ASSERT_EQ(m_device->GetViewport(&viewport), D3D_OK);
	EXPECT_EQ(viewport.Width, 32u);
	EXPECT_EQ(viewport.Height, 16u);

	// The reset dropped the declaration, the shaders and the texture binding, so all are set
	// again. The texture's contents are not filled again, because the test is about managed data
	// surviving the reset.
	ASSERT_EQ(m_device->SetVertexDeclaration(m_declaration), D3D_OK);
	use(PassVertexShader, TexturePixelShader);
	ASSERT_EQ(m_device->SetTexture(0, managed), D3D_OK);
	ASSERT_EQ(drawStrip(fullQuad(0)), D3D_OK);
	std::vector<BYTE> pixels = readBackBuffer();
	ASSERT_EQ(pixels.size(), std::size_t(32 * 16 * 4));
	// The last pixel of the 32 × 16 back buffer, which needs the row width of 32.
	EXPECT_EQ(pixel(pixels, 31, 15, 32), bgra(0x11, 0x22, 0x33, 0xFF));
	EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
	managed->Release();
}

TEST_F(DeviceTest, AdditionalSwapChainPresentsIntoItsWindow)
{
	// Uses the window class that the fixture registered. The popup has no frame, so its client
	// size is exactly 40 × 30.
	HWND other = CreateWindowExW(0, L"D3d9Test", L"other", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
	ASSERT_NE(other, nullptr);
	D3DPRESENT_PARAMETERS p = {};
	// An unknown format makes a windowed swap chain take the format of the desktop.
	p.BackBufferFormat = D3DFMT_UNKNOWN;
	p.SwapEffect = D3DSWAPEFFECT_DISCARD;
	p.hDeviceWindow = other;
	p.Windowed = TRUE;
	IDirect3DSwapChain9* swapChain = nullptr;
	ASSERT_EQ(m_device->CreateAdditionalSwapChain(&p, &swapChain), D3D_OK);
	// An empty back buffer size takes the window's client size.
	EXPECT_EQ(p.BackBufferWidth, 40u);
	EXPECT_EQ(p.BackBufferHeight, 30u);
	IDirect3DSurface9* backBuffer = nullptr;
	ASSERT_EQ(swapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
	ASSERT_EQ(m_device->SetRenderTarget(0, backBuffer), D3D_OK);
	ASSERT_EQ(m_device->BeginScene(), D3D_OK);
	ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0xFF, 0, 0xFF, 0), 1.0f, 0), D3D_OK);
	ASSERT_EQ(m_device->EndScene(), D3D_OK);
	// The bottom right pixel of the 40 × 30 buffer, with its own row width.
	EXPECT_EQ(pixel(readBack(backBuffer), 39, 29, 40), bgra(0, 0xFF, 0, 0xFF));
	EXPECT_EQ(swapChain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);

	IDirect3DQuery9* query = nullptr;
	ASSERT_EQ(m_device->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
	// An event query has only an end. It is signalled once the commands issued before it have
	// finished.
	ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
	HRESULT hr;
	// S_FALSE means not finished yet. The flush flag sends pending commands on, without which the
	// loop might wait for work that was never submitted. An error also ends the loop and is caught
	// by the check below.
	while ((hr = query->GetData(nullptr, 0, D3DGETDATA_FLUSH)) == S_FALSE)
	{
	}
	EXPECT_EQ(hr, S_OK);
	query->Release();

	// The device's own back buffer becomes the target again, so the device no longer holds on to
	// the swap chain's buffer.
	IDirect3DSurface9* primary = nullptr;
	ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &primary), D3D_OK);
	ASSERT_EQ(m_device->SetRenderTarget(0, primary), D3D_OK);
	primary->Release();
	backBuffer->Release();
	// The swap chain must be gone before a reset can succeed.
	D3DPRESENT_PARAMETERS reset = presentParameters(Size, Size);
	EXPECT_EQ(m_device->Reset(&reset), D3DERR_INVALIDCALL);
	// This was the last thing in the way: the same reset now succeeds.
	swapChain->Release();
	EXPECT_EQ(m_device->Reset(&reset), D3D_OK);
	DestroyWindow(other);
}

TEST_F(DeviceTest, FullScreenResetSwitchesTheWindow)
{
	D3DPRESENT_PARAMETERS p = presentParameters(Size, Size);
	p.Windowed = FALSE;
	ASSERT_EQ(m_device->Reset(&p), D3D_OK);
	// In SDL 2 the flag for desktop full screen contains this bit as well, so the test accepts
	// either kind of full screen.
	EXPECT_TRUE(SDL_GetWindowFlags(korvane::win32::getSdlWindow(m_window)) & SDL_WINDOW_FULLSCREEN);
	EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
	// The same parameters are used for the way back, so only the mode differs between the two
	// resets.
	p.Windowed = TRUE;
	ASSERT_EQ(m_device->Reset(&p), D3D_OK);
	EXPECT_FALSE(SDL_GetWindowFlags(korvane::win32::getSdlWindow(m_window)) & SDL_WINDOW_FULLSCREEN);
}

TEST_F(DeviceTest, MultisampledBackBufferPresents)
{
	D3DPRESENT_PARAMETERS p = presentParameters(Size, Size);
	p.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
	ASSERT_EQ(m_device->Reset(&p), D3D_OK);
	IDirect3DSurface9* backBuffer = nullptr;
	ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
	D3DSURFACE_DESC desc;
	ASSERT_EQ(backBuffer->GetDesc(&desc), D3D_OK);
	EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
	// Released before the resets below, since a held back buffer would make them fail for another
	// reason than the sample count.
	backBuffer->Release();
	ASSERT_EQ(m_device->BeginScene(), D3D_OK);
	ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0xFF, 0x20, 0x40, 0x60), 1.0f, 0), D3D_OK);
	ASSERT_EQ(m_device->EndScene(), D3D_OK);
	// Only the results are checked, as the read back helper can't copy a multisampled surface.
	EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
	// One sample count more than the device has is refused.
	p.MultiSampleType = D3DMULTISAMPLE_8_SAMPLES;
	EXPECT_EQ(m_device->Reset(&p), D3DERR_INVALIDCALL);
	p.MultiSampleType = D3DMULTISAMPLE_NONE;
	// A refused reset must not leave the device stuck; the next one with valid parameters works.
	EXPECT_EQ(m_device->Reset(&p), D3D_OK);
}

TEST_F(DeviceTest, ResourcesMadeAndFilledOnAnotherThreadDraw)
{
	// The loader thread creates and fills; this thread draws.
	IDirect3DTexture9* loaded = nullptr;
	// The fixture creates the device with the multithreaded flag, which allows calls from other
	// threads.
	std::thread loader([&] { loaded = texture(2, 2, std::vector<D3DCOLOR>(4, D3DCOLOR_ARGB(0xFF, 0x44, 0x55, 0x66))); });
	// The join makes the loader's writes visible here, and it comes before any assertion, because
	// leaving the test with a thread still joinable would end the process.
	loader.join();
	ASSERT_NE(loaded, nullptr);
	use(PassVertexShader, TexturePixelShader);
	ASSERT_EQ(m_device->SetTexture(0, loaded), D3D_OK);
	ASSERT_EQ(drawStrip(fullQuad(0)), D3D_OK);
	EXPECT_EQ(pixel(readBackBuffer(), 9, 9), bgra(0x44, 0x55, 0x66, 0xFF));

	// A frame drawn on another thread than the one that made the device.
	std::thread renderer([&] {
		EXPECT_EQ(m_device->BeginScene(), D3D_OK);
		EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0xFF, 0x77, 0, 0), 1.0f, 0), D3D_OK);
		EXPECT_EQ(m_device->EndScene(), D3D_OK);
		EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
	});
	// Joined before reading back, so the two threads never use the device at the same time.
	renderer.join();
	EXPECT_EQ(pixel(readBackBuffer(), 9, 9), bgra(0x77, 0, 0, 0xFF));
	// Drops the device's reference, so the release on the other thread is the last one.
	m_device->SetTexture(0, nullptr);
	// Released on another thread: its OpenGL texture goes with the next call that draws.
	std::thread releaser([&] { loaded->Release(); });
	releaser.join();
	// A drawing call on this thread, which gives the device the occasion to delete the texture.
	EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
}

TEST_F(DeviceTest, TextureLocksOneAtATimeAndBuffersValidateRanges)
{
	IDirect3DTexture9* t = nullptr;
	ASSERT_EQ(m_device->CreateTexture(64, 64, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
	// Zero levels asks for the full chain: 64, 32, 16, 8, 4, 2, 1.
	EXPECT_EQ(t->GetLevelCount(), 7u);
	D3DLOCKED_RECT locked;
	ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
	// DXT1 stores blocks of 4 × 4 pixels in 8 bytes each. 64 pixels are 16 blocks, so one row of
	// blocks takes 128 bytes.
	EXPECT_EQ(locked.Pitch, 16 * 8);
	// A level that is already locked can't be locked again, and below, a second unlock is refused
	// in the same way.
	EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
	EXPECT_EQ(t->UnlockRect(0), D3D_OK);
	EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
	ASSERT_EQ(t->LockRect(6, &locked, nullptr, 0), D3D_OK);
	// Level 6 is a single pixel but still takes one whole block of 8 bytes. Level 7 would be past
	// the end of the chain.
	EXPECT_EQ(locked.Pitch, 8);
	EXPECT_EQ(t->UnlockRect(6), D3D_OK);
	EXPECT_EQ(t->LockRect(7, &locked, nullptr, 0), D3DERR_INVALIDCALL);
	t->Release();

	IDirect3DVertexBuffer9* buffer = nullptr;
	ASSERT_EQ(m_device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
	void* data = nullptr;
	// Direct3D 9 refuses the two lock flags together.
	EXPECT_EQ(buffer->Lock(32, 32, &data, D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE), D3DERR_INVALIDCALL);
	// The refused lock left nothing locked, so there is nothing to unlock.
	EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
	EXPECT_EQ(buffer->Lock(0, 64, &data, D3DLOCK_DISCARD), D3D_OK);
	EXPECT_EQ(buffer->Unlock(), D3D_OK);
	// Offset 32 plus 32 bytes ends exactly at the buffer's 64 bytes, which is still allowed.
	EXPECT_EQ(buffer->Lock(32, 32, &data, D3DLOCK_NOOVERWRITE), D3D_OK);
	EXPECT_EQ(buffer->Unlock(), D3D_OK);
	// 48 + 32 = 80 reaches past the 64 bytes.
	EXPECT_EQ(buffer->Lock(48, 32, &data, 0), D3DERR_INVALIDCALL);
	buffer->Release();
	// A colour format is no index format; only 16-bit and 32-bit indices are.
	EXPECT_EQ(m_device->CreateIndexBuffer(64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr, nullptr), D3DERR_INVALIDCALL);

	// D3DXGetDeclVertexSize and the declaration round trip.
	EXPECT_EQ(D3DXGetDeclVertexSize(TestVertexElements, 0), sizeof(TestVertex));
	D3DVERTEXELEMENT9 copy[8];
	UINT count = 8;
	ASSERT_EQ(m_declaration->GetDeclaration(copy, &count), D3D_OK);
	// The count includes the end marker, recognised by stream 0xFF, so the declaration has three
	// real elements. The array of 8 leaves room to spare.
	EXPECT_EQ(count, 4u);
	EXPECT_EQ(copy[3].Stream, 0xFF);
}

}
