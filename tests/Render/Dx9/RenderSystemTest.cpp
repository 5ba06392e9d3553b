/*
 * Checks the Direct3D 9 render system from the outside: where its windows go, how views and target
 * sets behave, and what happens when the device refuses something. Results are judged by pixels
 * read back, by surface descriptions and by captured log lines. Refusals are provoked with
 * switches in the d3d9 namespace, which must be set before the call they are to affect; both
 * fixtures reset them before and after a test. Most tests take the ready-made system and view,
 * while the creation tests build their own system after setting the switches. Float and
 * multisampled targets are checked by sampling them into a plain 8-bit set, which is then read
 * back.
 */
#include "Render/Dx9/RenderFixture.h"

#include <utility>

#include "Common/LogCapture.h"
#include "Platform/Win32/Win32Window.h"
#include "Render/Dx9/TypesDx9.h"
#include "Render/Dx9/Win32/RenderTargetWin32.h"
#include "Render/Dx9/Win32/RenderViewWin32.h"
#include "Render/ISimpleTexture.h"
#include "Render/RenderTargetSet.h"

using namespace korvane;
using namespace korvane::render;
using namespace korvane::render::test;
using korvane::test::LogCapture;

namespace
{

// Looks for the text anywhere in a line, so a common beginning can stand for a whole family of
// messages.
bool containsLine(const std::vector<std::wstring>& lines, const std::wstring& text)
{
	for (const std::wstring& line : lines)
	{
		if (line.find(text) != std::wstring::npos)
			return true;
	}
	return false;
}

// A popup window of its own class, destroyed and unregistered even when a test stops early.
class PopupWindow
{
public:
	PopupWindow(const wchar_t* className, int width, int height)
	:	m_className(className)
	{
		WNDCLASSEXW windowClass = {};
		windowClass.cbSize = sizeof(windowClass);
		windowClass.lpfnWndProc = DefWindowProcW;
		windowClass.lpszClassName = className;
		RegisterClassExW(&windowClass);
		// A WS_POPUP window has no caption or border, so its client area is the size asked for,
		// down to 0 × 0.
		m_window = CreateWindowExW(0, className, L"Embedded", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
	}

	// The window goes first, because Windows won't unregister a class that still has windows.
	~PopupWindow()
	{
		if (m_window)
			DestroyWindow(m_window);
		UnregisterClassW(m_className, nullptr);
	}

	// A copy would destroy the same window a second time.
	PopupWindow(const PopupWindow&) = delete;
	PopupWindow& operator=(const PopupWindow&) = delete;

	HWND handle() const { return m_window; }

private:
	// Only the pointer is kept, so the name must outlive the object; the tests pass literals.
	const wchar_t* m_className;
	HWND m_window = nullptr;
};

// Adds helpers for tests that open the frame and the target themselves because they do something
// between begin and draw.
class RenderSystemTest : public RenderFixture
{
protected:
	// Draws the quad into the begun target, then ends the target and the frame.
	void drawQuadAndEndFrame(IProgram* program, VertexBuffer* quad)
	{
		// Expects two open begins, the view's frame and a target set inside it, and closes both.
		m_view->setProgram(program);
		m_view->setVertexBuffer(quad);
		m_view->draw(strip());
		m_view->end();
		m_view->end();
		m_view->present();
	}

	// One frame: target 0 of `source` cleared, then sampled over the whole of `readSet`.
	void clearAndSample(RenderTargetSet* source, uint32_t clearMask, const Color4f& color, RenderTargetSet* readSet)
	{
		Ref<IProgram> program = createProgram(TexturePixelShader, 2);
		Ref<VertexBuffer> quad = createQuad();
		ASSERT_TRUE(program && quad);
		ASSERT_TRUE(m_view->begin());
		ASSERT_TRUE(m_view->begin(source, 0, false));
		m_view->clear(clearMask, &color, 1.0f, 0);
		// The source must be ended before it is sampled: a texture can't be read while it is the
		// render target, and a multisampled one is resolved only at this point.
		m_view->end();
		ASSERT_TRUE(m_view->begin(readSet, 0, false));
		program->setTextureParameter(getParameterHandle(L"Texture"), source->getColorTexture(0));
		drawQuadAndEndFrame(program, quad);
	}
};

// A system without a view, for the creation paths.
class RenderSystemCreateTest : public ::testing::Test
{
protected:
	void SetUp() override { d3d9::resetSwitches(); }

	void TearDown() override
	{
		// A test may have destroyed and released its system already, so the pointer can be null
		// here.
		if (m_renderSystem)
			m_renderSystem->destroy();
		MSG message;
		while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
			;
		d3d9::resetSwitches();
	}

	// Returns the result and asserts nothing, since some tests expect creation to fail. The member
	// is set either way, so a system whose creation failed still gets its destroy call.
	bool create()
	{
		m_renderSystem = new RenderSystemWin32();
		RenderSystemCreateDesc desc;
		return m_renderSystem->create(desc);
	}

	// Held by its concrete type so that tests can reach the device.
	Ref<RenderSystemWin32> m_renderSystem;
};

TEST_F(RenderSystemTest, DefaultViewIsPlacedAt128WithTheModesClientSize)
{
	EXPECT_EQ(m_view->getWidth(), 64);
	EXPECT_EQ(m_view->getHeight(), 64);
	EXPECT_FALSE(m_view->isFullScreen());
	RECT client = {};
	RECT window = {};
	ASSERT_TRUE(GetClientRect(system()->getWindow(), &client));
	ASSERT_TRUE(GetWindowRect(system()->getWindow(), &window));
	// The size is checked on the client area, which is what gets drawn to, but the position on the
	// outer window.
	EXPECT_EQ(client.right - client.left, 64);
	EXPECT_EQ(client.bottom - client.top, 64);
	EXPECT_EQ(window.left, 128);
	EXPECT_EQ(window.top, 128);
	EXPECT_TRUE(IsWindowVisible(system()->getWindow()));
	const Viewport viewport = m_view->getViewport();
	EXPECT_EQ(viewport, (Viewport { 0, 0, 64, 64, 0.0f, 1.0f }));
}

TEST_F(RenderSystemTest, WindowedViewTooLargeForItsPlaceIsMovedOntoTheScreen)
{
	// The work area is the primary screen without the taskbar, so its corner need not be at (0,
	// 0).
	RECT area = {};
	ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
	struct Case
	{
		int32_t width;
		int32_t height;
		LONG left;
		LONG top;
	};
	const int32_t screenWidth = area.right - area.left;
	const int32_t screenHeight = area.bottom - area.top;
	// The expected corners follow from the requested size alone. With a work area of 1920 × 1040
	// at (0, 0), the third case asks for 1820 × 990. Placed at 128 it would end at 1948 and 1118,
	// past both edges, so it moves to 1920 - 1820 = 100 and 1040 - 990 = 50.
	const Case cases[] = {
		// Fits at (128, 128): stays there.
		{ 64, 64, 128, 128 },
		// The screen's own size (a 16:10 screen's mode in a window): at the screen's corner.
		{ screenWidth, screenHeight, area.left, area.top },
		// Fits, but not at 128: moved up and left just enough.
		{ screenWidth - 100, screenHeight - 50, area.left + 100, area.top + 50 },
		// Larger than the screen: the title corner stays on it.
		{ screenWidth + 200, screenHeight + 100, area.left, area.top },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
		RenderViewDefaultDesc desc = defaultDesc();
		desc.displayMode.width = c.width;
		desc.displayMode.height = c.height;
		// One view is reset from case to case, so each position must come from the new size and
		// not from where the previous case left the window.
		ASSERT_TRUE(m_view->reset(desc));
		RECT window = {};
		ASSERT_TRUE(GetWindowRect(system()->getWindow(), &window));
		EXPECT_EQ(window.left, c.left);
		EXPECT_EQ(window.top, c.top);
	}
}

TEST_F(RenderSystemTest, ClearedTargetSetReadsBackItsColour)
{
	Ref<RenderTargetSet> set = createTargetSet(8, 8, TfR8G8B8A8);
	ASSERT_TRUE(set);
	EXPECT_FALSE(set->isContentValid());
	ASSERT_TRUE(m_view->begin());
	ASSERT_TRUE(m_view->begin(set, 0, false));
	// Beginning the set is enough to mark its content valid, before anything has been cleared or
	// drawn.
	EXPECT_TRUE(set->isContentValid());
	EXPECT_EQ(m_view->getViewport(), (Viewport { 0, 0, 8, 8, 0.0f, 1.0f }));
	const Color4f color = { 1.0f, 0.5f, 0.25f, 1.0f };
	m_view->clear(ClearColor, &color, 1.0f, 0);
	m_view->end();
	m_view->end();
	m_view->present();
	// 0.25 × 255 = 63 (0x3F), 0.5 × 255 = 127 (0x7F), in A8R8G8B8's memory order B, G, R, A.
	expectEveryPixel(readTarget(set), 0x3F, 0x7F, 0xFF, 0xFF);
}

TEST_F(RenderSystemTest, TargetIndexOutsideTheSetIsRefused)
{
	Ref<RenderTargetSet> set = createTargetSet(4, 4, TfR8G8B8A8);
	ASSERT_TRUE(set);
	EXPECT_FALSE(set->getColorTexture(1));
	EXPECT_FALSE(set->getColorTexture(-1));
	EXPECT_TRUE(set->getColorTexture(0));
	ASSERT_TRUE(m_view->begin());
	EXPECT_FALSE(m_view->begin(set, 1, false));
	EXPECT_FALSE(m_view->begin(set, -1, false));
	EXPECT_FALSE(m_view->begin(nullptr, 0, false));
	// The three refused begins opened nothing, so a single end matches the one begin that
	// succeeded.
	m_view->end();
	m_view->present();
	Ref<ITexture> before = set->getColorTexture(0);
	// A swap with one index outside the set must leave the valid target where it was.
	set->swap(0, 1);
	EXPECT_EQ(set->getColorTexture(0).ptr(), before.ptr());
}

TEST_F(RenderSystemTest, SwapExchangesTargets)
{
	RenderTargetSetCreateDesc desc;
	desc.count = 2;
	desc.width = 4;
	desc.height = 4;
	desc.targets[0] = TfR8G8B8A8;
	desc.targets[1] = TfR8G8B8A8;
	Ref<RenderTargetSet> set = m_renderSystem->createRenderTargetSet(desc);
	ASSERT_TRUE(set);
	// Holding both textures lets the test compare identities: a swap exchanges the texture objects
	// and copies no pixels.
	Ref<ITexture> first = set->getColorTexture(0);
	Ref<ITexture> second = set->getColorTexture(1);
	set->swap(0, 1);
	EXPECT_EQ(set->getColorTexture(0).ptr(), second.ptr());
	EXPECT_EQ(set->getColorTexture(1).ptr(), first.ptr());
	EXPECT_EQ(first->getDepth(), 1);
	EXPECT_FALSE(set->getColorTexture(2));
}

TEST_F(RenderSystemTest, ResizeIgnoresZeroAndUnchangedSizes)
{
	// A zero width is ignored even though the height beside it is usable.
	m_view->resize(0, 32);
	EXPECT_EQ(m_view->getWidth(), 64);
	m_view->resize(64, 64);
	EXPECT_EQ(m_view->getWidth(), 64);
	m_view->resize(32, 16);
	EXPECT_EQ(m_view->getWidth(), 32);
	EXPECT_EQ(m_view->getHeight(), 16);
	EXPECT_EQ(m_view->getViewport(), (Viewport { 0, 0, 32, 16, 0.0f, 1.0f }));
	// A whole frame with all three clears shows that the back buffer and depth-stencil still work
	// after the size change.
	ASSERT_TRUE(m_view->begin());
	const Color4f color = { 0.0f, 0.0f, 1.0f, 1.0f };
	m_view->clear(ClearColor | ClearDepth | ClearStencil, &color, 1.0f, 0);
	m_view->end();
	m_view->present();
}

TEST_F(RenderSystemTest, EmbeddedViewWorksBesideTheDefaultView)
{
	// Declared before the view, so the window outlives it; the view is also closed explicitly
	// before the popup's destructor runs.
	PopupWindow popup(L"RenderTestWindow", 32, 16);
	HWND window = popup.handle();
	ASSERT_TRUE(window);

	RenderViewEmbeddedDesc desc;
	desc.depthBits = 16;
	desc.stencilBits = 4;
	desc.window = window;
	Ref<IRenderView> embedded = m_renderSystem->createRenderView(desc);
	ASSERT_TRUE(embedded);
	EXPECT_EQ(embedded->getWidth(), 32);
	EXPECT_EQ(embedded->getHeight(), 16);

	Ref<RenderTargetSet> set = createTargetSet(4, 4, TfR8G8B8A8);
	ASSERT_TRUE(set);
	const Color4f red = { 1.0f, 0.0f, 0.0f, 1.0f };
	const Color4f green = { 0.0f, 1.0f, 0.0f, 1.0f };
	// Both views clear the same set in turn, the default one to red and then the embedded one to
	// green. Green at the end shows that the second view's pass reached a target used by the
	// first.
	for (IRenderView* view : { m_view.ptr(), embedded.ptr() })
	{
		ASSERT_TRUE(view->begin());
		view->clear(ClearColor | ClearDepth, &red, 1.0f, 0);
		ASSERT_TRUE(view->begin(set, 0, false));
		view->clear(ClearColor, view == embedded ? &green : &red, 1.0f, 0);
		view->end();
		view->end();
		view->present();
	}
	expectEveryPixel(readTarget(set), 0x00, 0xFF, 0x00, 0xFF);

	embedded->close();
}

TEST_F(RenderSystemTest, EmbeddedViewOfAnEmptyWindowIs10By10)
{
	PopupWindow popup(L"RenderTestEmpty", 0, 0);
	HWND window = popup.handle();
	ASSERT_TRUE(window);
	RECT client = {};
	GetClientRect(window, &client);
	// Makes sure that the window really is empty, as the 10 × 10 fallback would not be exercised
	// otherwise.
	EXPECT_EQ(client.right, 0);

	RenderViewEmbeddedDesc desc;
	desc.window = window;
	Ref<IRenderView> embedded = m_renderSystem->createRenderView(desc);
	ASSERT_TRUE(embedded);
	// An empty client area gives no size for a back buffer, so the view takes 10 × 10.
	EXPECT_EQ(embedded->getWidth(), 10);
	EXPECT_EQ(embedded->getHeight(), 10);
	embedded->close();
}

TEST_F(RenderSystemTest, DisplayModesIncludeTheDesktop)
{
	ASSERT_GE(m_renderSystem->getDisplayModeCount(), 1);
	const DisplayMode current = m_renderSystem->getCurrentDisplayMode();
	EXPECT_GT(current.width, 0u);
	EXPECT_GT(current.height, 0u);
	// The desktop's format is D3DFMT_X8R8G8B8.
	EXPECT_EQ(current.colorBits, 24);
	bool found = false;
	for (int32_t i = 0; i < m_renderSystem->getDisplayModeCount(); ++i)
	{
		const DisplayMode mode = m_renderSystem->getDisplayMode(i);
		EXPECT_EQ(mode.colorBits, 24);
		// Only width and height are compared, since the same size can be listed more than once;
		// one match is enough.
		found |= mode.width == current.width && mode.height == current.height;
	}
	EXPECT_TRUE(found);
}

TEST_F(RenderSystemTest, RefusedTargetFormatsFallBackWithDebugWarnings)
{
	// Refusing two formats in a row forces two steps down the chain: R16F to R32F, then R32F to
	// G32R32F.
	d3d9::setRenderTargetFormatRefused(D3DFMT_R16F, true);
	d3d9::setRenderTargetFormatRefused(D3DFMT_R32F, true);
	// The capture has to exist before the set is created, because the warnings are written during
	// creation.
	LogCapture debug(log::debug);
	Ref<RenderTargetSet> set = createTargetSet(4, 4, TfR16F);
	ASSERT_TRUE(set);
	auto* target = checkedCast<RenderTargetWin32>(set->getColorTexture(0).ptr());
	ASSERT_TRUE(target);
	D3DSURFACE_DESC surface;
	// Asks the surface itself for its format; the log lines tell only what was tried.
	ASSERT_EQ(target->getD3dTexture()->GetLevelDesc(0, &surface), D3D_OK);
	EXPECT_EQ(surface.Format, D3DFMT_G32R32F);
	EXPECT_TRUE(containsLine(debug.lines(),
		L"Render target create warning; Device doesn't support target format \"D3DFMT_R16F\"; trying with \"D3DFMT_R32F\""));
	EXPECT_TRUE(containsLine(debug.lines(),
		L"Render target create warning; Device doesn't support target format \"D3DFMT_R32F\"; trying with \"D3DFMT_G32R32F\""));
}

TEST_F(RenderSystemTest, R8TargetsAreA8R8G8B8WithoutWarning)
{
	LogCapture debug(log::debug);
	Ref<RenderTargetSet> set = createTargetSet(4, 4, TfR8);
	ASSERT_TRUE(set);
	D3DSURFACE_DESC surface;
	ASSERT_EQ(checkedCast<RenderTargetWin32>(set->getColorTexture(0).ptr())->getD3dTexture()->GetLevelDesc(0, &surface), D3D_OK);
	EXPECT_EQ(surface.Format, D3DFMT_A8R8G8B8);
	// This beginning is shared by the fallback warnings of every format, so its absence shows that
	// R8 maps straight to A8R8G8B8 and didn't get there by a fallback.
	EXPECT_FALSE(containsLine(debug.lines(), L"Render target create warning"));
}

TEST_F(RenderSystemTest, RefusalsWithoutFallbackFailTheSet)
{
	{
		// Each block has its own log capture, so neither can be satisfied by the other's message.
		d3d9::setRenderTargetFormatRefused(D3DFMT_A8R8G8B8, true);
		LogCapture errors;
		EXPECT_FALSE(createTargetSet(4, 4, TfR8G8B8A8));
		EXPECT_TRUE(containsLine(errors.lines(), L"Render target create failed; Device doesn't support target format \"D3DFMT_A8R8G8B8\""));
		// Accepts the format again, or the second block would fail for the format and never reach
		// the multisampling check.
		d3d9::setRenderTargetFormatRefused(D3DFMT_A8R8G8B8, false);
	}
	{
		d3d9::setMultiSampleTypeRefused(D3DMULTISAMPLE_4_SAMPLES, true);
		LogCapture errors;
		EXPECT_FALSE(createTargetSet(4, 4, TfR8G8B8A8, 4));
		EXPECT_TRUE(
			containsLine(errors.lines(), L"Render target create failed; Device doesn't support MSAA on target format \"D3DFMT_A8R8G8B8\""));
	}
}

// A view differs from a target set here: the same refusal that makes a set fail only costs the
// view its multisampling.
TEST_F(RenderSystemTest, RefusedMultisamplingLeavesTheViewSingleSampled)
{
	d3d9::setMultiSampleTypeRefused(D3DMULTISAMPLE_4_SAMPLES, true);
	RenderViewDefaultDesc desc = defaultDesc();
	desc.multiSample = 4;
	ASSERT_TRUE(m_view->reset(desc));
	auto* view = static_cast<RenderViewWin32*>(m_view.ptr());
	EXPECT_EQ(view->getPresentParameters().MultiSampleType, D3DMULTISAMPLE_NONE);
	d3d9::setMultiSampleTypeRefused(D3DMULTISAMPLE_4_SAMPLES, false);
	// The same description gives 4 samples once the refusal is lifted, so the earlier fallback was
	// not remembered.
	ASSERT_TRUE(m_view->reset(desc));
	EXPECT_EQ(view->getPresentParameters().MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
	EXPECT_FALSE(m_view->isFullScreen());
}

TEST_F(RenderSystemTest, FloatTargetClearsByDrawingAndIsSampledBack)
{
	Ref<RenderTargetSet> floatSet = createTargetSet(4, 4, TfR16G16B16A16F);
	Ref<RenderTargetSet> readSet = createTargetSet(4, 4, TfR8G8B8A8);
	ASSERT_TRUE(floatSet && readSet);
	// 0.2 and 0.6 stay exact enough in half floats to give 51 and 153.
	clearAndSample(floatSet, ClearColor, { 0.2f, 0.6f, 1.0f, 1.0f }, readSet);
	// 0.2 × 255 = 51 (0x33) is red and 0.6 × 255 = 153 (0x99) is green; blue comes first in
	// memory.
	expectEveryPixel(readTarget(readSet), 0xFF, 0x99, 0x33, 0xFF);
}

/* The float target's clear effect writes its colour into pixel register c1 behind the state
 * cache. A program that sets c1 to the value it had before the clear must still draw with
 * that value, not with the clear colour.
 */
TEST_F(RenderSystemTest, FloatTargetClearDoesNotLeaveItsColourInTheNextProgramsRegister)
{
	Ref<RenderTargetSet> floatSet = createTargetSet(4, 4, TfR16G16B16A16F);
	Ref<RenderTargetSet> set = createTargetSet(4, 4, TfR8G8B8A8);
	Ref<IProgram> program = createProgram(ColorPixelShader, 3);
	Ref<VertexBuffer> quad = createQuad();
	ASSERT_TRUE(floatSet && set && program && quad);
	program->setVectorParameter(getParameterHandle(L"Color"), Vector4(0.0f, 1.0f, 0.0f, 1.0f));
	const Color4f black = { 0.0f, 0.0f, 0.0f, 1.0f };
	const Color4f red = { 1.0f, 0.0f, 0.0f, 1.0f };
	// The second frame is the telling one. By then the state cache already holds green for c1 from
	// the first frame, so a write skipped as unchanged would leave the clear's red in the
	// register.
	for (int frame = 0; frame < 2; ++frame)
	{
		SCOPED_TRACE(frame);
		ASSERT_TRUE(m_view->begin());
		ASSERT_TRUE(m_view->begin(floatSet, 0, false));
		m_view->clear(ClearColor, &red, 1.0f, 0);
		m_view->end();
		ASSERT_TRUE(m_view->begin(set, 0, false));
		m_view->clear(ClearColor, &black, 1.0f, 0);
		drawQuadAndEndFrame(program, quad);
		expectEveryPixel(readTarget(set), 0x00, 0xFF, 0x00, 0xFF);
	}
}

// A colour target goes wherever a 2D texture goes; its texels are rendered, never locked.
TEST_F(RenderSystemTest, ColorTargetIsASimpleTextureThatCannotBeLocked)
{
	// Unequal sides show up a width and height that have been exchanged.
	Ref<RenderTargetSet> set = createTargetSet(32, 16, TfR32F);
	ASSERT_TRUE(set);
	Ref<ITexture> texture = set->getColorTexture(0);
	auto* simple = checkedCast<ISimpleTexture>(texture.ptr());
	ASSERT_TRUE(simple);
	EXPECT_EQ(std::wstring(L"korvane.render.RenderTargetWin32"), texture->getTypeInfo().getName());
	EXPECT_EQ(32, simple->getWidth());
	EXPECT_EQ(16, simple->getHeight());
	EXPECT_EQ(1, simple->getDepth());
	Lock lock;
	// Starts as null so that the check below shows the refused lock left it alone.
	lock.bits = nullptr;
	EXPECT_FALSE(simple->lock(0, lock));
	EXPECT_EQ(nullptr, lock.bits);
	// Called with no lock held, as a caller that ignores the failed lock would do.
	simple->unlock(0);
}

/* A colour clear of a 16 × 16 viewport in a 32 × 32 target: the device clears only the viewport
 * of an 8-bit target, while a float target's clear effect draws over the whole target on purpose
 * and then gives the viewport back.
 */
TEST_F(RenderSystemTest, FloatTargetClearCoversTheWholeTargetAnd8BitClearOnlyTheViewport)
{
	Ref<IProgram> program = createProgram(TexturePixelShader, 2);
	Ref<VertexBuffer> quad = createQuad();
	ASSERT_TRUE(program && quad);
	for (TextureFormat format : { TfR32F, TfR8G8B8A8 })
	{
		SCOPED_TRACE(int(format));
		Ref<RenderTargetSet> source = createTargetSet(32, 32, format);
		Ref<RenderTargetSet> readSet = createTargetSet(32, 32, TfR8G8B8A8);
		ASSERT_TRUE(source && readSet);
		ASSERT_TRUE(m_view->begin());
		ASSERT_TRUE(m_view->begin(source, 0, false));
		const Color4f black = { 0.0f, 0.0f, 0.0f, 1.0f };
		// This first clear runs with the viewport that begin set to the full target, so all 32 ×
		// 32 pixels start black and anything white comes from the second clear.
		m_view->clear(ClearColor, &black, 1.0f, 0);
		Viewport corner;
		corner.width = 16;
		corner.height = 16;
		m_view->setViewport(corner);
		const Color4f white = { 1.0f, 1.0f, 1.0f, 1.0f };
		m_view->clear(ClearColor, &white, 1.0f, 0);
		EXPECT_EQ(corner, m_view->getViewport());
		m_view->end();
		// Beginning the read set gives it a full viewport of its own, so the 16 × 16 one doesn't
		// limit the sampling quad.
		ASSERT_TRUE(m_view->begin(readSet, 0, false));
		program->setTextureParameter(getParameterHandle(L"Texture"), source->getColorTexture(0));
		drawQuadAndEndFrame(program, quad);

		// Red carries the cleared value in both formats.
		const std::vector<uint8_t> pixels = readTarget(readSet);
		const bool whole = format == TfR32F;
		// (15, 15) is the last pixel inside the viewport, while (16, 2) and (2, 16) lie just past
		// its right and bottom edges.
		for (auto [x, y] : { std::pair{ 2, 2 }, std::pair{ 15, 15 }, std::pair{ 16, 2 }, std::pair{ 2, 16 }, std::pair{ 30, 30 } })
		{
			const bool inside = x < 16 && y < 16;
			// Four bytes a pixel with red at offset 2: for (16, 2) the index is (2 × 32 + 16) × 4
			// + 2 = 322. That byte is 0xFF for the float target and 0x00 for the 8-bit one.
			EXPECT_EQ((whole || inside) ? 0xFF : 0x00, pixels[(size_t(y) * 32 + size_t(x)) * 4 + 2]) << x << ", " << y;
		}
	}
}

TEST_F(RenderSystemTest, MultisampledTargetIsResolvedWhenItEnds)
{
	Ref<RenderTargetSet> msaaSet = createTargetSet(4, 4, TfR8G8B8A8, 4, true);
	Ref<RenderTargetSet> readSet = createTargetSet(4, 4, TfR8G8B8A8);
	ASSERT_TRUE(msaaSet && readSet);
	auto* target = checkedCast<RenderTargetWin32>(msaaSet->getColorTexture(0).ptr());
	// Direct3D 9 can't sample a multisampled surface, so the target needs a second, single-sampled
	// one that receives the resolved image.
	ASSERT_TRUE(target->getResolveSurface());
	EXPECT_NE(target->getResolveSurface(), target->getRenderSurface());

	clearAndSample(msaaSet, ClearColor | ClearDepth, { 0.0f, 0.0f, 1.0f, 1.0f }, readSet);
	// Blue here means that the clear was carried over to the resolve surface when the set ended.
	expectEveryPixel(readTarget(readSet), 0xFF, 0x00, 0x00, 0xFF);
}

// A single-sampled set begun inside a multisampled view keeps the view's depth-stencil bound;
// drawing into it must still reach the target.
TEST_F(RenderSystemTest, SetKeepingAMultisampledDepthStencilStillDraws)
{
	RenderViewDefaultDesc desc = defaultDesc();
	desc.multiSample = 4;
	// Gives the view a 4-sample depth-stencil, while the set created next has a single sample.
	ASSERT_TRUE(m_view->reset(desc));
	Ref<RenderTargetSet> set = createTargetSet(8, 8, TfR8G8B8A8);
	Ref<IProgram> program = createProgram(ColorPixelShader, 3);
	Ref<VertexBuffer> quad = createQuad();
	ASSERT_TRUE(set && program && quad);

	ASSERT_TRUE(m_view->begin());
	const Color4f black = { 0.0f, 0.0f, 0.0f, 1.0f };
	m_view->clear(ClearColor | ClearDepth | ClearStencil, &black, 1.0f, 0);
	// Direct3D 9 requires a render target and its depth-stencil to have the same multisample type,
	// so this pair can't simply be used together for drawing.
	ASSERT_TRUE(m_view->begin(set, 0, true));
	const Color4f red = { 1.0f, 0.0f, 0.0f, 1.0f };
	// Clearing to red first tells the failures apart: red at the end would mean that the clear
	// arrived but the draw was lost.
	m_view->clear(ClearColor, &red, 1.0f, 0);
	program->setVectorParameter(getParameterHandle(L"Color"), Vector4(0.0f, 1.0f, 0.0f, 1.0f));
	drawQuadAndEndFrame(program, quad);
	expectEveryPixel(readTarget(set), 0x00, 0xFF, 0x00, 0xFF);
}

TEST_F(RenderSystemTest, ProgramOfAnotherResourceKindIsNull)
{
	// Derives from the general resource class but not from the Direct3D 9 one, which is the
	// mismatch under test.
	class OtherResource : public ProgramResource
	{
	public:
		bool serialize(ISerializer&) override { return true; }
	};
	LogCapture errors;
	Ref<OtherResource> other = new OtherResource();
	EXPECT_FALSE(m_renderSystem->createProgram(other));
	EXPECT_FALSE(m_renderSystem->createProgram(nullptr));
	// Both refusals are silent: the null result is the only sign the caller gets.
	EXPECT_TRUE(errors.lines().empty());
}

TEST_F(RenderSystemCreateTest, ShaderModelsBelow3Fail)
{
	struct Case
	{
		DWORD vertexShader;
		DWORD pixelShader;
		bool created;
		// Null when creation is expected to succeed; the log is not examined then.
		const wchar_t* message;
	};
	const Case cases[] = {
		{ D3DVS_VERSION(2, 0), D3DPS_VERSION(3, 0), false, L"Out dated shader model; need at least VS 3.0 (device VS 2.0)" },
		{ D3DVS_VERSION(3, 0), D3DPS_VERSION(2, 0), false, L"Out dated shader model; need at least PS 3.0 (device PS 2.0)" },
		// Version 0.0 (no vertex shaders in hardware) passes the vertex check.
		{ D3DVS_VERSION(0, 0), D3DPS_VERSION(3, 0), true, nullptr },
	};
	for (const Case& c : cases)
	{
		// Set before create, which is where the versions are checked.
		d3d9::setReportedShaderVersions(c.vertexShader, c.pixelShader);
		LogCapture errors;
		EXPECT_EQ(create(), c.created);
		if (c.message)
		{
			// Exactly one line is expected, and the assertion also guards the access to element 0
			// below.
			ASSERT_EQ(errors.lines().size(), 1u);
			EXPECT_EQ(errors.lines()[0], c.message);
		}
		// Runs for failed systems as well. The queue is then emptied so that a quit message from
		// this case can't reach the next one.
		m_renderSystem->destroy();
		m_renderSystem = nullptr;
		MSG message;
		while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
			;
	}
}

TEST_F(RenderSystemCreateTest, RefusedHardwareVertexProcessingFallsBackToSoftware)
{
	d3d9::setHardwareVertexProcessingUnavailable(true);
	LogCapture warnings(log::warning);
	ASSERT_TRUE(create());
	EXPECT_TRUE(containsLine(warnings.lines(), L"CreateDevice failed; trying D3DCREATE_SOFTWARE_VERTEXPROCESSING..."));
	// A device must exist after the second attempt; the warning alone would only show that the
	// first one failed.
	EXPECT_TRUE(m_renderSystem->getDevice());
}

TEST(RenderTypesDx9Test, ColorBitsOfDisplayFormats)
{
	// R5G6B5 holds 5 + 6 + 5 colour bits.
	EXPECT_EQ(getColorBits(D3DFMT_R5G6B5), 16);
	// Unused X bits are left out but alpha bits count: X1R5G5B5 gives 15 and A1R5G5B5 gives 16,
	// just as X8 gives 24 and A8 gives 32.
	EXPECT_EQ(getColorBits(D3DFMT_X1R5G5B5), 15);
	EXPECT_EQ(getColorBits(D3DFMT_A1R5G5B5), 16);
	EXPECT_EQ(getColorBits(D3DFMT_X8R8G8B8), 24);
	EXPECT_EQ(getColorBits(D3DFMT_A8R8G8B8), 32);
	EXPECT_EQ(getColorBits(D3DFMT_A2R10G10B10), 32);
	// A luminance format gets 0 and not its 8 bits.
	EXPECT_EQ(getColorBits(D3DFMT_L8), 0);
}

TEST(RenderTypesDx9Test, ClearColourPacking)
{
	const Color4f color = { 1.0f, 0.5f, 0.25f, 1.0f };
	// Fractions are cut off, not rounded: 0.5 × 255 = 127.5 becomes 0x7F and 0.25 × 255 = 63.75
	// becomes 0x3F. The bytes run A, R, G, B from the highest down.
	EXPECT_EQ(packD3dColor(&color), 0xFFFF7F3Fu);
	// 2 × 255 = 510 keeps its low 8 bits (0xFE); -1 × 255 = -255 gives 0x01.
	const Color4f wrapped = { 2.0f, -1.0f, 0.0f, 0.0f };
	EXPECT_EQ(packD3dColor(&wrapped), 0x00FE0100u);
	// A null colour packs to 0, transparent black.
	EXPECT_EQ(packD3dColor(nullptr), 0u);
	EXPECT_EQ(getD3dMultiSample(0), D3DMULTISAMPLE_NONE);
	// One sample means no multisampling, the same as zero.
	EXPECT_EQ(getD3dMultiSample(1), D3DMULTISAMPLE_NONE);
	EXPECT_EQ(getD3dMultiSample(4), D3DMULTISAMPLE_4_SAMPLES);
	EXPECT_EQ(getD3dMultiSample(16), D3DMULTISAMPLE_TYPE(16));
	// A format without a name in the table still yields a printable string, so it can go straight
	// into a log line.
	EXPECT_STREQ(getD3dFormatName(D3DFMT_X8R8G8B8), L"D3DFMT_???");
}

}
