#include "Platform/Win32/Win32Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

// What the test window procedure saw.
struct Seen
{
	std::vector<UINT> messages;
	std::vector<WPARAM> keys;
	LPVOID createParam = nullptr;
	int toggles = 0;
};

Seen* g_seen = nullptr;

// Behaves as the render system's window procedure: Ctrl+Enter and Alt+Enter toggle.
LRESULT testProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (g_seen)
		g_seen->messages.push_back(message);
	switch (message)
	{
	case WM_CREATE:
		if (g_seen)
			g_seen->createParam = reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams;
		SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(g_seen));
		return 0;
	case WM_DESTROY:
		SetWindowLongPtrW(window, 0, 0);
		PostQuitMessage(0);
		return 0;
	case WM_CLOSE:
		DestroyWindow(window);
		return 0;
	case WM_KEYDOWN:
		if (g_seen)
			g_seen->keys.push_back(wParam);
		if (wParam == VK_RETURN && GetAsyncKeyState(VK_CONTROL) < 0 && g_seen)
			++g_seen->toggles;
		return 0;
	case WM_SYSKEYDOWN:
		if (wParam == VK_RETURN && (lParam & (1 << 29)) && g_seen)
			++g_seen->toggles;
		return 0;
	default:
		return DefWindowProcW(window, message, wParam, lParam);
	}
}

class WindowTest : public testing::Test
{
protected:
	void SetUp() override
	{
		g_seen = &m_seen;
		static bool registered = false;
		if (!registered)
		{
			WNDCLASSEXW windowClass = {};
			windowClass.cbSize = sizeof(windowClass);
			windowClass.style = CS_HREDRAW | CS_VREDRAW;
			windowClass.lpfnWndProc = testProc;
			windowClass.cbWndExtra = 4;
			windowClass.hInstance = GetModuleHandleW(nullptr);
			windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(10000));
			windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
			windowClass.lpszClassName = L"KorvaneRenderSystem";
			ASSERT_NE(RegisterClassExW(&windowClass), 0);
			registered = true;
		}
		m_window = CreateWindowExW(0, L"KorvaneRenderSystem", L"Halvorn \u00e9", WS_POPUP | WS_BORDER | WS_SYSMENU, 0, 0, 0, 0, nullptr,
			nullptr, GetModuleHandleW(nullptr), &m_seen);
		ASSERT_NE(m_window, nullptr);
	}

	void TearDown() override
	{
		if (IsWindow(m_window))
			DestroyWindow(m_window);
		// Drain what the test left (including WM_QUIT) so tests stay independent.
		MSG msg;
		while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
		{
		}
		g_seen = nullptr;
	}

	// Dispatches every waiting message; answers whether WM_QUIT was among them.
	bool pump()
	{
		bool quit = false;
		MSG msg;
		while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
		{
			if (msg.message == WM_QUIT)
				quit = true;
			TranslateMessage(&msg);
			DispatchMessageW(&msg);
		}
		return quit;
	}

	void pushKey(SDL_Keycode key, Uint16 mod)
	{
		SDL_Event event = {};
		event.type = SDL_KEYDOWN;
		event.key.windowID = SDL_GetWindowID(korvane::win32::getSdlWindow(m_window));
		event.key.state = SDL_PRESSED;
		event.key.keysym.sym = key;
		event.key.keysym.mod = mod;
		ASSERT_EQ(SDL_PushEvent(&event), 1);
		event.type = SDL_KEYUP;
		event.key.state = SDL_RELEASED;
		ASSERT_EQ(SDL_PushEvent(&event), 1);
	}

	Seen m_seen;
	HWND m_window = nullptr;
};

TEST_F(WindowTest, CreationPassesParameterAndKeepsTitle)
{
	EXPECT_EQ(m_seen.createParam, &m_seen);
	ASSERT_FALSE(m_seen.messages.empty());
	EXPECT_EQ(m_seen.messages.front(), WM_CREATE);
	EXPECT_EQ(GetWindowLongPtrW(m_window, 0), reinterpret_cast<LONG_PTR>(&m_seen));
	WCHAR title[32];
	ASSERT_EQ(GetWindowTextW(m_window, title, 32), 9);
	EXPECT_EQ(std::wstring(title), L"Halvorn \u00e9");
	EXPECT_STREQ(SDL_GetWindowTitle(korvane::win32::getSdlWindow(m_window)), "Halvorn \xC3\xA9");
	EXPECT_FALSE(IsWindowVisible(m_window));
}

TEST_F(WindowTest, ShowSizeAndMoveSetClientArea)
{
	ShowWindow(m_window, SW_SHOWNORMAL);
	EXPECT_TRUE(IsWindowVisible(m_window));
	EXPECT_EQ(GetForegroundWindow(), m_window);

	SetWindowLongW(m_window, GWL_STYLE, LONG(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
	SetWindowPos(m_window, HWND_NOTOPMOST, 0, 0, 320, 200, SWP_NOMOVE | SWP_FRAMECHANGED);
	RECT window, client;
	ASSERT_TRUE(GetWindowRect(m_window, &window));
	ASSERT_TRUE(GetClientRect(m_window, &client));
	int width = 320 + (window.right - window.left) - (client.right - client.left);
	int height = 200 + (window.bottom - window.top) - (client.bottom - client.top);
	SetWindowPos(m_window, nullptr, 128, 128, width, height, SWP_NOZORDER);
	ASSERT_TRUE(GetClientRect(m_window, &client));
	EXPECT_EQ(client.right, 320);
	EXPECT_EQ(client.bottom, 200);
	ASSERT_TRUE(GetWindowRect(m_window, &window));
	EXPECT_EQ(window.left, 128);
	EXPECT_EQ(window.top, 128);
	EXPECT_EQ(GetWindowLongW(m_window, GWL_STYLE), LONG(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));

	ShowWindow(m_window, SW_HIDE);
	EXPECT_FALSE(IsWindowVisible(m_window));
}

// A captioned window on the screen keeps its whole frame inside the work area, however large or
// wherever it is asked to be; a full-screen (popup) window is left as asked.
TEST_F(WindowTest, CaptionedWindowStaysInsideTheWorkArea)
{
	RECT workArea = {};
	ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0));
	const int workWidth = workArea.right - workArea.left;
	const int workHeight = workArea.bottom - workArea.top;
	ASSERT_GT(workWidth, 400);
	ASSERT_GT(workHeight, 300);

	SetWindowLongW(m_window, GWL_STYLE, LONG(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
	SetWindowPos(m_window, HWND_NOTOPMOST, 0, 0, workWidth + 300, workHeight + 200, SWP_NOMOVE | SWP_FRAMECHANGED);
	ShowWindow(m_window, SW_SHOWNORMAL);
	const auto expectInside = [&] {
		RECT window;
		ASSERT_TRUE(GetWindowRect(m_window, &window));
		EXPECT_GE(window.left, workArea.left);
		EXPECT_GE(window.top, workArea.top);
		EXPECT_LE(window.right, workArea.right);
		EXPECT_LE(window.bottom, workArea.bottom);
	};
	expectInside();

	SetWindowPos(m_window, nullptr, workArea.left + 128, workArea.top + 128, workWidth + 10, workHeight + 10, SWP_NOZORDER);
	expectInside();
	RECT client;
	ASSERT_TRUE(GetClientRect(m_window, &client));
	EXPECT_GT(client.right, workWidth / 2);
	EXPECT_GT(client.bottom, workHeight / 2);

	// Past the bottom-right corner: moved in, the size kept.
	SetWindowPos(m_window, nullptr, workArea.right - 100, workArea.bottom - 50, 320, 200, SWP_NOZORDER);
	expectInside();
	ASSERT_TRUE(GetClientRect(m_window, &client));
	EXPECT_EQ(client.right, 320);
	EXPECT_EQ(client.bottom, 200);

	SetWindowLongW(m_window, GWL_STYLE, LONG(WS_POPUP | WS_BORDER | WS_SYSMENU));
	SetWindowPos(m_window, HWND_TOP, 0, 0, workWidth + 300, workHeight + 200, SWP_NOMOVE | SWP_FRAMECHANGED);
	ASSERT_TRUE(GetClientRect(m_window, &client));
	EXPECT_EQ(client.right, workWidth + 300);
	EXPECT_EQ(client.bottom, workHeight + 200);
}

// The frame's widths as a window manager draws them (a title bar above, thin borders elsewhere),
// on the screen sizes a window of the whole screen's size ran past.
TEST(Win32Frame, FitFrameInsideShrinksAndMovesOnlyAsFarAsItMust)
{
	const RECT frame = { 1, 20, 1, 1 };
	struct Case
	{
		RECT workArea;
		RECT client;
		RECT fitted;
	};
	const Case cases[] = {
		// A client area of the whole screen at the top-left corner.
		{ { 0, 0, 1024, 768 }, { 1, 20, 1025, 788 }, { 1, 20, 1023, 767 } },
		{ { 0, 0, 1280, 800 }, { 1, 20, 1281, 820 }, { 1, 20, 1279, 799 } },
		{ { 0, 0, 1366, 768 }, { 1, 20, 1367, 788 }, { 1, 20, 1365, 767 } },
		{ { 0, 0, 1920, 1080 }, { 1, 20, 1921, 1100 }, { 1, 20, 1919, 1079 } },
		// The same at (128, 128), and with a panel taking the top 30 rows.
		{ { 0, 0, 1280, 800 }, { 128, 128, 1408, 928 }, { 1, 20, 1279, 799 } },
		{ { 0, 30, 1280, 800 }, { 0, 0, 1280, 720 }, { 1, 50, 1279, 770 } },
		// Fits: left as it is; past one edge: moved, not shrunk.
		{ { 0, 0, 1280, 800 }, { 129, 148, 1153, 916 }, { 129, 31, 1153, 799 } },
		{ { 0, 0, 1920, 1080 }, { 129, 148, 1409, 868 }, { 129, 148, 1409, 868 } },
		{ { 0, 0, 1920, 1080 }, { -500, -40, 780, 680 }, { 1, 20, 1281, 740 } },
		// A second display to the right.
		{ { 1920, 0, 3200, 800 }, { 1000, 20, 2024, 788 }, { 1921, 20, 2945, 788 } },
		// A work area smaller than the frame alone.
		{ { 0, 0, 1, 10 }, { 5, 5, 100, 100 }, { 1, 20, 2, 21 } },
	};
	for (const Case& c : cases)
	{
		const RECT fitted = korvane::win32::fitFrameInside(c.workArea, frame, c.client);
		SCOPED_TRACE(testing::Message() << c.workArea.right << " x " << c.workArea.bottom << " client at " << c.client.left << ", " << c.client.top);
		EXPECT_EQ(fitted.left, c.fitted.left);
		EXPECT_EQ(fitted.top, c.fitted.top);
		EXPECT_EQ(fitted.right, c.fitted.right);
		EXPECT_EQ(fitted.bottom, c.fitted.bottom);
	}
}

// A window made 0 × 0 has an empty client area until it is sized, as in Win32, although the
// window underneath is at least one pixel.
TEST_F(WindowTest, ZeroSizedWindowHasAnEmptyClientArea)
{
	RECT client = { 1, 1, 1, 1 };
	ASSERT_TRUE(GetClientRect(m_window, &client));
	EXPECT_EQ(client.right, 0);
	EXPECT_EQ(client.bottom, 0);
	SetWindowPos(m_window, nullptr, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER);
	ASSERT_TRUE(GetClientRect(m_window, &client));
	EXPECT_EQ(client.right, 40);
	EXPECT_EQ(client.bottom, 30);
	SetWindowPos(m_window, nullptr, 0, 0, 0, 30, SWP_NOMOVE | SWP_NOZORDER);
	ASSERT_TRUE(GetClientRect(m_window, &client));
	EXPECT_EQ(client.right, 0);
	EXPECT_EQ(client.bottom, 30);
}

TEST_F(WindowTest, ClosedWindowIsSeenAsQuitAfterOtherMessages)
{
	PostMessageW(m_window, WM_USER, 0, 0);
	SDL_Event event = {};
	event.type = SDL_WINDOWEVENT;
	event.window.event = SDL_WINDOWEVENT_CLOSE;
	event.window.windowID = SDL_GetWindowID(korvane::win32::getSdlWindow(m_window));
	ASSERT_EQ(SDL_PushEvent(&event), 1);

	EXPECT_TRUE(pump());
	EXPECT_FALSE(IsWindow(m_window));
	// WM_USER and WM_CLOSE were dispatched, WM_DESTROY sent by DestroyWindow.
	std::vector<UINT> expected = { WM_USER, WM_CLOSE, WM_DESTROY };
	std::vector<UINT> seen;
	for (UINT m : m_seen.messages)
		if (m == WM_USER || m == WM_CLOSE || m == WM_DESTROY)
			seen.push_back(m);
	EXPECT_EQ(seen, expected);
	EXPECT_FALSE(pump());
}

TEST_F(WindowTest, CtrlEnterAndAltEnterToggleButPlainEnterDoesNot)
{
	struct Case
	{
		Uint16 mod;
		int toggles;
	};
	const Case cases[] = { { KMOD_NONE, 0 }, { KMOD_LCTRL, 1 }, { KMOD_LALT, 1 }, { KMOD_LSHIFT, 0 } };
	for (const Case& c : cases)
	{
		m_seen.toggles = 0;
		pushKey(SDLK_RETURN, c.mod);
		pump();
		EXPECT_EQ(m_seen.toggles, c.toggles) << "modifiers " << c.mod;
	}
	EXPECT_GE(std::count(m_seen.keys.begin(), m_seen.keys.end(), WPARAM(VK_RETURN)), 2);
	EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
}

TEST_F(WindowTest, CursorFollowsSetCursor)
{
	HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
	ASSERT_NE(arrow, nullptr);
	SetCursor(nullptr);
	EXPECT_EQ(GetCursor(), nullptr);
	EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
	SetCursor(arrow);
	EXPECT_EQ(GetCursor(), arrow);
	EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
	// The default procedure answers WM_SETCURSOR with the class cursor.
	SetCursor(nullptr);
	EXPECT_EQ(DefWindowProcW(m_window, WM_SETCURSOR, WPARAM(m_window), HTCLIENT), TRUE);
	EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(WindowTest, MessageBoxWithoutDisplayFailsCleanly)
{
	// No display to show it on: the box reports failure instead of blocking.
	const char* display = std::getenv("DISPLAY");
	std::string saved = display ? display : "";
	unsetenv("DISPLAY");
	unsetenv("WAYLAND_DISPLAY");
	EXPECT_EQ(MessageBoxW(nullptr, L"text", L"caption", MB_OK | MB_ICONERROR), 0);
	if (display)
		setenv("DISPLAY", saved.c_str(), 1);
}

// What one window of those made in turn saw, from its making to the quit it left.
struct Life
{
	bool quitAtStart = true;
	SHORT returnAtStart = -1;
	bool foreground = false;
	std::vector<WPARAM> keys;
	bool quitLeft = false;
};

Life* g_life = nullptr;

// As the render system's window: takes keys, and posts the quit as it is destroyed.
LRESULT inTurnProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (message == WM_KEYDOWN && g_life)
		g_life->keys.push_back(wParam);
	if (message == WM_DESTROY)
	{
		PostQuitMessage(0);
		return 0;
	}
	return DefWindowProcW(window, message, wParam, lParam);
}

// Dispatches every waiting message; answers whether WM_QUIT was among them.
bool pumpAll()
{
	bool quit = false;
	MSG msg;
	while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
	{
		quit = quit || msg.message == WM_QUIT;
		DispatchMessageW(&msg);
	}
	return quit;
}

void pushTap(HWND window, SDL_Keycode key)
{
	SDL_Event event = {};
	event.key.windowID = SDL_GetWindowID(korvane::win32::getSdlWindow(window));
	event.key.keysym.sym = key;
	for (Uint32 type : { SDL_KEYDOWN, SDL_KEYUP })
	{
		event.type = type;
		event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
		ASSERT_EQ(SDL_PushEvent(&event), 1);
	}
}

// Applications one after another in one process, as the launcher's second try and the game
// benchmark's repeated start-ups run them: each ends with the quit its window posts as it goes,
// which stays for the thread, as on Windows, until whoever starts the next application takes it.
// A tap pumped in the last frame, which the ending application never looked at, goes with the
// last window instead of reaching the next one as a press. The third window starts as the first.
TEST(Win32WindowsInTurn, EachStartsAsTheFirstOnceTheQuitLeftIsTaken)
{
	WNDCLASSEXW windowClass = {};
	windowClass.cbSize = sizeof(windowClass);
	windowClass.lpfnWndProc = inTurnProc;
	windowClass.lpszClassName = L"WindowsInTurn";
	ASSERT_NE(RegisterClassExW(&windowClass), 0);
	Life lives[3];
	for (Life& life : lives)
	{
		g_life = &life;
		HWND window = CreateWindowExW(0, L"WindowsInTurn", L"", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
		ASSERT_NE(window, nullptr);
		ShowWindow(window, SW_SHOWNORMAL);
		life.quitAtStart = pumpAll();
		life.returnAtStart = GetAsyncKeyState(VK_RETURN);
		life.foreground = GetForegroundWindow() == window;
		pushTap(window, SDLK_ESCAPE);
		pumpAll();
		EXPECT_LT(GetAsyncKeyState(VK_ESCAPE), 0);
		pushTap(window, SDLK_RETURN);
		pumpAll();
		DestroyWindow(window);
		life.quitLeft = pumpAll();
	}
	g_life = nullptr;
	UnregisterClassW(L"WindowsInTurn", GetModuleHandleW(nullptr));

	for (const Life& life : lives)
	{
		SCOPED_TRACE(testing::Message() << "window " << (&life - lives) + 1);
		EXPECT_FALSE(life.quitAtStart);
		EXPECT_EQ(life.returnAtStart, 0);
		EXPECT_TRUE(life.foreground);
		EXPECT_EQ(life.keys, (std::vector<WPARAM>{ WPARAM(VK_ESCAPE), WPARAM(VK_RETURN) }));
		EXPECT_TRUE(life.quitLeft);
	}
}

TEST(Win32Text, ConvertsSurrogatePairsBothWays)
{
	const WCHAR text[] = { L'a', WCHAR(0xD83D), WCHAR(0xDE00), WCHAR(0xE9), 0 };
	std::string utf8 = korvane::win32::utf16ToUtf8(text);
	EXPECT_EQ(utf8, "a\xF0\x9F\x98\x80\xC3\xA9");
	EXPECT_EQ(korvane::win32::utf8ToUtf16(utf8.c_str()), std::wstring(text));
	const WCHAR lone[] = { WCHAR(0xD800), L'x', 0 };
	EXPECT_EQ(korvane::win32::utf16ToUtf8(lone), "\xEF\xBF\xBDx");
}

TEST(Win32Class, UnknownClassMakesNoWindow)
{
	EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
	EXPECT_FALSE(IsWindow(nullptr));
}

}
