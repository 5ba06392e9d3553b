/*
 * Checks how the default view and its window change between windowed and full screen. Input
 * arrives as SDL key events or as posted window messages, and handleMessages turns it into a mode
 * change, a cursor or the end of the message loop. The tests then look at the view, the window
 * style, the sampler states or the cursor. pressEnter handles the messages itself, so a toggle is
 * complete when it returns.
 */
#include "Render/Dx9/RenderFixture.h"

#include <SDL2/SDL.h>
#include "Platform/Win32/Win32Window.h"
#include "Render/Dx9/Win32/RenderViewWin32.h"

using namespace korvane;
using namespace korvane::render;
using namespace korvane::render::test;

namespace
{

class FullScreenTest : public RenderFixture
{
protected:
	// Enter pressed and released on the render window with the given modifiers.
	void pressEnter(SDL_Keymod modifiers)
	{
		SDL_Window* window = win32::getSdlWindow(system()->getWindow());
		ASSERT_TRUE(window);
		for (Uint32 type : { Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP) })
		{
			SDL_Event event = {};
			event.type = type;
			// The event names its window, so it can be matched to the render window.
			event.key.windowID = SDL_GetWindowID(window);
			event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
			event.key.keysym.sym = SDLK_RETURN;
			event.key.keysym.scancode = SDL_SCANCODE_RETURN;
			// The modifier travels inside the Enter event; no separate Alt or Ctrl key event is
			// sent.
			event.key.keysym.mod = Uint16(modifiers);
			// SDL_PushEvent returns 1 only when the event was queued; 0 means it was filtered out.
			ASSERT_EQ(SDL_PushEvent(&event), 1);
		}
		ASSERT_TRUE(m_renderSystem->handleMessages());
	}

	bool windowed() const { return static_cast<RenderViewWin32*>(m_view.ptr())->getPresentParameters().Windowed != FALSE; }
};

TEST_F(FullScreenTest, AltEnterAndCtrlEnterToggleAndPlainEnterDoesNot)
{
	ASSERT_FALSE(m_view->isFullScreen());
	pressEnter(KMOD_NONE);
	EXPECT_FALSE(m_view->isFullScreen());

	pressEnter(KMOD_LALT);
	EXPECT_TRUE(m_view->isFullScreen());
	EXPECT_FALSE(windowed());
	// WS_VISIBLE tells whether the window is shown, not which mode it is in, so it is masked out
	// on both sides of the toggle.
	EXPECT_EQ(DWORD(GetWindowLongW(system()->getWindow(), GWL_STYLE)) & ~WS_VISIBLE, WS_POPUP | WS_BORDER | WS_SYSMENU);
	EXPECT_EQ(m_view->getWidth(), 64);
	EXPECT_EQ(m_view->getViewport(), (Viewport { 0, 0, 64, 64, 0.0f, 1.0f }));

	pressEnter(KMOD_LCTRL);
	EXPECT_FALSE(m_view->isFullScreen());
	EXPECT_EQ(DWORD(GetWindowLongW(system()->getWindow(), GWL_STYLE)) & ~WS_VISIBLE, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
	RECT client = {};
	GetClientRect(system()->getWindow(), &client);
	// A client rectangle starts at 0, 0, so right and bottom are its size. The caption and borders
	// must be added around the 64 by 64 area, not taken from it.
	EXPECT_EQ(client.right, 64);
	EXPECT_EQ(client.bottom, 64);

	// The view still draws after both full device resets.
	ASSERT_TRUE(m_view->begin());
	const Color4f color = { 0.0f, 1.0f, 0.0f, 1.0f };
	m_view->clear(ClearColor | ClearDepth, &color, 1.0f, 0);
	m_view->end();
	m_view->present();
	EXPECT_FALSE(system()->isDeviceLost());
}

// The mip bias and anisotropy reach every sampler, vertex-texture samplers included, with the
// device reset sequence only (not at creation, not with the default view's own reset).
TEST_F(FullScreenTest, SamplerDefaultsComeWithTheDeviceReset)
{
	const float bias = -0.4f;
	DWORD biasBits;
	// Direct3D 9 takes the bias as the bit pattern of a float in a DWORD, so the bits are copied
	// and the number is not converted.
	std::memcpy(&biasBits, &bias, sizeof(biasBits));
	IDirect3DDevice9* device = system()->getDevice();
	DWORD value = 0;
	device->GetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, &value);
	EXPECT_EQ(value, 0u);
	pressEnter(KMOD_LALT);
	ASSERT_TRUE(m_view->isFullScreen());
	// The first and last sampler of both ranges, pixel and vertex texture.
	for (DWORD sampler : { 0u, 7u, D3DVERTEXTEXTURESAMPLER0, D3DVERTEXTEXTURESAMPLER0 + 7 })
	{
		device->GetSamplerState(sampler, D3DSAMP_MIPMAPLODBIAS, &value);
		EXPECT_EQ(value, biasBits) << sampler;
		device->GetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, &value);
		EXPECT_EQ(value, 1u) << sampler;
	}
}

TEST_F(FullScreenTest, CursorIsTheArrowWindowedAndHiddenInFullScreen)
{
	HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
	// Cleared first, so that the arrow found below must have been set while the message was
	// handled.
	SetCursor(nullptr);
	PostMessageW(system()->getWindow(), WM_SETCURSOR, WPARAM(system()->getWindow()), MAKELPARAM(WORD(HTCLIENT), WORD(WM_MOUSEMOVE)));
	ASSERT_TRUE(m_renderSystem->handleMessages());
	EXPECT_EQ(GetCursor(), arrow);

	pressEnter(KMOD_LALT);
	ASSERT_TRUE(m_view->isFullScreen());
	PostMessageW(system()->getWindow(), WM_SETCURSOR, WPARAM(system()->getWindow()), MAKELPARAM(WORD(HTCLIENT), WORD(WM_MOUSEMOVE)));
	ASSERT_TRUE(m_renderSystem->handleMessages());
	// In Win32 a null cursor means that none is shown.
	EXPECT_EQ(GetCursor(), nullptr);
}

TEST_F(FullScreenTest, ResetChangingOnlyFullScreenKeepsTheWindowMode)
{
	RenderViewDefaultDesc desc = defaultDesc();
	desc.fullScreen = true;
	// The reset succeeds, yet the mode stays windowed: the flag alone does not switch it.
	ASSERT_TRUE(m_view->reset(desc));
	EXPECT_FALSE(m_view->isFullScreen());
	EXPECT_EQ(m_view->getWidth(), 64);
}

TEST_F(FullScreenTest, ClosingTheWindowEndsHandleMessages)
{
	// Posting only queues the message, so the close is dealt with inside handleMessages, whose
	// false tells the caller to stop.
	PostMessageW(system()->getWindow(), WM_CLOSE, 0, 0);
	EXPECT_FALSE(m_renderSystem->handleMessages());
}

}
