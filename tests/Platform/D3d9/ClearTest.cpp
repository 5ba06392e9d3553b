/*
 * Checks which pixels a device clear touches and which bytes it writes there. The tests clear the
 * back buffer or a texture's surface, copy the target to system memory and compare single pixels
 * in B, G, R, A order. Viewport, write mask, render target and depth surface are varied to show
 * which of them limit or refuse a clear.
 */
#include "DeviceFixture.h"

using Bytes = std::array<BYTE, 4>;

class ClearTest : public DeviceFixture
{
};

TEST_F(ClearTest, ClearsBackBufferToPackedColour)
{
	// (1, 0.5, 0.25, 1) packed by truncation is 0xFFFF7F3F; in memory B, G, R, A.
	ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0xFF, 0xFF, 0x7F, 0x3F), 1.0f, 0), D3D_OK);
	std::vector<BYTE> pixels = readBackBuffer();
	ASSERT_EQ(pixels.size(), std::size_t(Size * Size * 4));
	// Opposite corners of the 64 × 64 target, so a clear that covers only part of it fails.
	EXPECT_EQ(pixel(pixels, 0, 0), (Bytes { 0x3F, 0x7F, 0xFF, 0xFF }));
	EXPECT_EQ(pixel(pixels, 63, 63), (Bytes { 0x3F, 0x7F, 0xFF, 0xFF }));
}

TEST_F(ClearTest, ClearStaysInsideViewportAndIgnoresWriteMask)
{
	// An opaque black background makes the pixels of the second clear stand out.
	ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0xFF, 0, 0, 0), 1.0f, 0), D3D_OK);
	// X 8, Y 16, width 4, height 2: columns 8 to 11 and rows 16 to 17 are inside.
	D3DVIEWPORT9 viewport = { 8, 16, 4, 2, 0.0f, 1.0f };
	ASSERT_EQ(m_device->SetViewport(&viewport), D3D_OK);
	// A mask of 0 would keep a draw from writing any channel, yet the white clear below has to
	// arrive.
	ASSERT_EQ(m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0), D3D_OK);
	ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0xFF, 0xFF, 0xFF, 0xFF), 1.0f, 0), D3D_OK);
	std::vector<BYTE> pixels = readBackBuffer();
	const Bytes white = { 0xFF, 0xFF, 0xFF, 0xFF };
	const Bytes black = { 0, 0, 0, 0xFF };
	// The first and last pixel inside the viewport, then the nearest neighbours to the left,
	// right, top and bottom, so an error of one pixel on any edge is caught.
	EXPECT_EQ(pixel(pixels, 8, 16), white);
	EXPECT_EQ(pixel(pixels, 11, 17), white);
	EXPECT_EQ(pixel(pixels, 7, 16), black);
	EXPECT_EQ(pixel(pixels, 12, 17), black);
	EXPECT_EQ(pixel(pixels, 8, 15), black);
	EXPECT_EQ(pixel(pixels, 8, 18), black);
}

TEST_F(ClearTest, ClearsRenderTargetTexture)
{
	IDirect3DTexture9* texture = nullptr;
	ASSERT_EQ(m_device->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
	IDirect3DSurface9* level = nullptr;
	ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
	ASSERT_EQ(m_device->SetRenderTarget(0, level), D3D_OK);
	D3DVIEWPORT9 viewport;
	// Setting render target 0 resets the viewport to the whole new target, so it must now be 16 ×
	// 8 instead of 64 × 64.
	ASSERT_EQ(m_device->GetViewport(&viewport), D3D_OK);
	EXPECT_EQ(viewport.Width, 16u);
	EXPECT_EQ(viewport.Height, 8u);
	ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0x80, 0x10, 0x20, 0x30), 1.0f, 0), D3D_OK);
	std::vector<BYTE> pixels = readBack(level);
	// The last pixel of the texture. The width of 16 has to be passed, since the helper otherwise
	// assumes rows of 64 pixels.
	EXPECT_EQ(pixel(pixels, 15, 7, 16), (Bytes { 0x30, 0x20, 0x10, 0x80 }));
	level->Release();
	texture->Release();
}

TEST_F(ClearTest, DepthOrStencilWithoutDepthSurfaceClearsNothing)
{
	const Bytes grey = { 0x40, 0x40, 0x40, 0xFF };
	ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0xFF, 0x40, 0x40, 0x40), 1.0f, 0), D3D_OK);
	// The fixture creates the device without a depth surface. The last two combinations also name
	// the colour target, which must stay grey: the call is refused as a whole, not carried out in
	// part.
	for (DWORD flags : { D3DCLEAR_ZBUFFER, D3DCLEAR_STENCIL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCLEAR_TARGET | D3DCLEAR_STENCIL })
	{
		EXPECT_EQ(m_device->Clear(0, nullptr, flags, D3DCOLOR_ARGB(0xFF, 0xFF, 0, 0), 1.0f, 0), D3DERR_INVALIDCALL) << "flags " << flags;
		EXPECT_EQ(pixel(readBackBuffer(), 9, 9), grey) << "flags " << flags;
	}

	// With a depth surface the same clears work; a stencil bit on a format without
	// stencil is dropped and the rest still cleared.
	IDirect3DSurface9* depth = nullptr;
	ASSERT_EQ(m_device->CreateDepthStencilSurface(Size, Size, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr), D3D_OK);
	ASSERT_EQ(m_device->SetDepthStencilSurface(depth), D3D_OK);
	EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, D3DCOLOR_ARGB(0xFF, 0xFF, 0, 0), 1.0f, 0),
		D3D_OK);
	EXPECT_EQ(pixel(readBackBuffer(), 9, 9), (Bytes { 0, 0, 0xFF, 0xFF }));
	// Unbinding first drops the device's hold on the surface, so the release below gives up the
	// test's own reference last.
	ASSERT_EQ(m_device->SetDepthStencilSurface(nullptr), D3D_OK);
	depth->Release();
}
