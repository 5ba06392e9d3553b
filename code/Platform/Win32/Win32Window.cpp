#include "Platform/Win32/Win32WindowState.h"

#include "Core/Io/Utf8Encoding.h"
#include "Core/Log/Log.h"

#include <algorithm>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#	include <sanitizer/lsan_interface.h>
#endif

const IID IID_IUnknown = { 0x00000000, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

namespace korvane::win32::detail
{

State& state()
{
	static State s;
	return s;
}

HINSTANCE__ g_module;
HICON__ g_icon;
HCURSOR__ g_arrow;
SDL_Cursor* g_sdlArrow = nullptr;

std::wstring toWide(LPCWSTR text)
{
	return (text && !IS_INTRESOURCE(text)) ? std::wstring(text) : std::wstring();
}

bool ensureVideo()
{
	State& s = state();
	if (s.videoReady)
		return true;
	if (!korvane::win32::initVideo())
		return false;
	s.videoReady = true;
	s.videoThread = std::this_thread::get_id();
	return true;
}

bool valid(HWND window)
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	return window && s.windows.count(window) != 0;
}

DWORD tickCount()
{
	return DWORD(SDL_GetTicks());
}

// Borders the window manager adds around the client area (none without one).
void frameSize(HWND window, int& left, int& top, int& right, int& bottom)
{
	left = top = right = bottom = 0;
	if (!window->sdl || !(window->style & WS_CAPTION))
		return;
	if (SDL_GetWindowBordersSize(window->sdl, &top, &left, &bottom, &right) != 0)
		left = top = right = bottom = 0;
}

/*! A captioned window on the screen keeps its frame inside the usable area of its display: a
 * client area of the whole screen would put the title bar and borders past its edges. The frame's
 * widths are only known once the window manager has framed the shown window, which SDL learns
 * from the events after showing it: until then the window is fitted again on each of its events.
 */
void keepInWorkArea(HWND window)
{
	window->fitPending = false;
	// WS_CAPTION is two bits; a full-screen popup has one of them (WS_BORDER).
	if (!window->sdl || (window->style & WS_CAPTION) != WS_CAPTION || (window->style & WS_CHILD))
		return;
	const Uint32 flags = SDL_GetWindowFlags(window->sdl);
	if (!(flags & SDL_WINDOW_SHOWN) || (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)))
		return;
	const int display = std::max(SDL_GetWindowDisplayIndex(window->sdl), 0);
	SDL_Rect usable;
	if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
		return;
	int left, top, right, bottom;
	frameSize(window, left, top, right, bottom);
	window->fitPending = left == 0 && top == 0 && right == 0 && bottom == 0;
	int x = 0, y = 0, w = 0, h = 0;
	SDL_GetWindowPosition(window->sdl, &x, &y);
	SDL_GetWindowSize(window->sdl, &w, &h);
	const RECT client = { x, y, x + w, y + h };
	const RECT fitted = korvane::win32::fitFrameInside(
		{ usable.x, usable.y, usable.x + usable.w, usable.y + usable.h }, { left, top, right, bottom }, client);
	const int fittedWidth = fitted.right - fitted.left;
	const int fittedHeight = fitted.bottom - fitted.top;
	if (fittedWidth != w || fittedHeight != h)
		SDL_SetWindowSize(window->sdl, fittedWidth, fittedHeight);
	if (fitted.left != x || fitted.top != y)
		SDL_SetWindowPosition(window->sdl, fitted.left, fitted.top);
}

void applyStyle(HWND window)
{
	if (window->sdl)
		SDL_SetWindowBordered(window->sdl, (window->style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
}

HWND windowOf(Uint32 sdlId)
{
	State& s = state();
	auto it = s.bySdlId.find(sdlId);
	return it != s.bySdlId.end() ? it->second : nullptr;
}

}

using namespace korvane::win32::detail;

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
	return moduleName ? nullptr : &g_module;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name)
{
	// The program carries no icon resources here; every icon is one stand-in handle.
	return name ? &g_icon : nullptr;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
	return name ? &g_arrow : nullptr;
}

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass)
{
	if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc)
		return 0;
	State& s = state();
	std::lock_guard lock(s.mutex);
	std::wstring name = toWide(windowClass->lpszClassName);
	if (name.empty() || s.classes.count(name))
		return 0;
	WindowClass& c = s.classes[name];
	c.desc = *windowClass;
	c.name = name;
	c.desc.lpszClassName = c.name.c_str();
	c.desc.lpszMenuName = nullptr;
	return ATOM(0xC000 + (s.classes.size() & 0x3FFF));
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance)
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	return s.classes.erase(toWide(className)) ? TRUE : FALSE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
	HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
	State& s = state();
	std::unique_lock lock(s.mutex);
	auto it = s.classes.find(toWide(className));
	if (it == s.classes.end())
		return nullptr;
	if (!ensureVideo())
		return nullptr;
	const WNDCLASSEXW& desc = it->second.desc;

	HWND window = new HWND__();
	window->proc = desc.lpfnWndProc;
	window->classCursor = desc.hCursor;
	window->style = style;
	window->exStyle = exStyle;
	// Room for at least one pointer: code written for 32-bit Windows asks for
	// 4 extra bytes and stores a pointer there.
	std::size_t extra = std::size_t(std::max(desc.cbWndExtra, 0));
	extra = (extra + sizeof(LONG_PTR) - 1) / sizeof(LONG_PTR) * sizeof(LONG_PTR);
	window->extra.assign(extra, 0);
	window->title = toWide(windowName);

	korvane::win32::setGlAttributes();
	std::string title = korvane::win32::utf16ToUtf8(window->title.c_str());
	Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
	if (!(style & WS_CAPTION) && (style & WS_POPUP))
		flags |= SDL_WINDOW_BORDERLESS;
	window->sdl = SDL_CreateWindow(title.c_str(), x, y, std::max(width, 1), std::max(height, 1), flags);
	window->emptyWidth = width <= 0;
	window->emptyHeight = height <= 0;
	if (!window->sdl)
	{
		delete window;
		return nullptr;
	}
	window->sdlId = SDL_GetWindowID(window->sdl);
	s.windows.insert(window);
	s.bySdlId[window->sdlId] = window;
	lock.unlock();

	CREATESTRUCTW create = {};
	create.lpCreateParams = param;
	create.hInstance = instance;
	create.hMenu = menu;
	create.hwndParent = parent;
	create.cx = width;
	create.cy = height;
	create.x = x;
	create.y = y;
	create.style = LONG(style);
	create.lpszName = windowName;
	create.lpszClass = className;
	create.dwExStyle = exStyle;
	if (window->proc(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1)
	{
		DestroyWindow(window);
		return nullptr;
	}
	if (style & WS_VISIBLE)
		ShowWindow(window, SW_SHOW);
	return window;
}

BOOL DestroyWindow(HWND window)
{
	if (!valid(window) || window->destroying)
		return FALSE;
	window->destroying = true;
	window->proc(window, WM_DESTROY, 0, 0);

	State& s = state();
	std::lock_guard lock(s.mutex);
	s.windows.erase(window);
	s.bySdlId.erase(window->sdlId);
	if (s.foreground == window)
		s.foreground = nullptr;
	// Messages still queued for the window are dropped with it.
	s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [&](const MSG& m) { return m.hwnd == window; }), s.queue.end());
	SDL_DestroyWindow(window->sdl);
	delete window;
	// The last window takes with it whoever read the keys through it: a tap held back for a reader
	// that never looked would reach the next window of the process as a press of its own.
	if (s.windows.empty())
		settleKeys();
	return TRUE;
}

BOOL IsWindow(HWND window)
{
	return valid(window) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window)
{
	if (!valid(window))
		return FALSE;
	return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command)
{
	if (!valid(window))
		return FALSE;
	BOOL wasVisible = IsWindowVisible(window);
	State& s = state();
	std::lock_guard lock(s.mutex);
	switch (command)
	{
	case SW_HIDE:
		SDL_HideWindow(window->sdl);
		window->style &= ~WS_VISIBLE;
		if (s.foreground == window)
			s.foreground = nullptr;
		break;
	case SW_MINIMIZE:
	case SW_SHOWMINIMIZED:
		SDL_ShowWindow(window->sdl);
		SDL_MinimizeWindow(window->sdl);
		window->style |= WS_VISIBLE;
		break;
	default:
		SDL_ShowWindow(window->sdl);
		if (command == SW_RESTORE)
			SDL_RestoreWindow(window->sdl);
		window->style |= WS_VISIBLE;
		keepInWorkArea(window);
		// Showing with activation makes the window the foreground window, as on Windows.
		if (command == SW_SHOWNORMAL || command == SW_SHOW || command == SW_RESTORE || command == SW_SHOWMAXIMIZED)
			s.foreground = window;
		break;
	}
	return wasVisible;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
	if (!valid(window))
		return FALSE;
	if (flags & SWP_FRAMECHANGED)
		applyStyle(window);
	int left, top, right, bottom;
	frameSize(window, left, top, right, bottom);
	if (!(flags & SWP_NOSIZE))
	{
		SDL_SetWindowSize(window->sdl, std::max(cx - left - right, 1), std::max(cy - top - bottom, 1));
		window->emptyWidth = cx - left - right <= 0;
		window->emptyHeight = cy - top - bottom <= 0;
	}
	if (!(flags & SWP_NOMOVE))
		SDL_SetWindowPosition(window->sdl, x + left, y + top);
	if (flags & SWP_SHOWWINDOW)
		ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNOACTIVATE : SW_SHOW);
	if (flags & SWP_HIDEWINDOW)
		ShowWindow(window, SW_HIDE);
	else if (!(flags & SWP_NOSIZE) || !(flags & SWP_NOMOVE) || (flags & SWP_FRAMECHANGED))
		keepInWorkArea(window);
	return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
	if (!valid(window) || !rect)
		return FALSE;
	int w = 0, h = 0;
	SDL_GetWindowSize(window->sdl, &w, &h);
	*rect = { 0, 0, window->emptyWidth ? 0 : w, window->emptyHeight ? 0 : h };
	return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
	if (!valid(window) || !rect)
		return FALSE;
	int x = 0, y = 0, w = 0, h = 0;
	SDL_GetWindowPosition(window->sdl, &x, &y);
	SDL_GetWindowSize(window->sdl, &w, &h);
	w = window->emptyWidth ? 0 : w;
	h = window->emptyHeight ? 0 : h;
	int left, top, right, bottom;
	frameSize(window, left, top, right, bottom);
	*rect = { x - left, y - top, x + w + right, y + h + bottom };
	return TRUE;
}

LONG GetWindowLongW(HWND window, int index)
{
	if (!valid(window))
		return 0;
	if (index == GWL_STYLE)
		return LONG(window->style);
	if (index == GWL_EXSTYLE)
		return LONG(window->exStyle);
	if (index >= 0 && std::size_t(index) + sizeof(LONG) <= window->extra.size())
	{
		LONG value;
		std::memcpy(&value, window->extra.data() + index, sizeof(value));
		return value;
	}
	return 0;
}

LONG SetWindowLongW(HWND window, int index, LONG value)
{
	if (!valid(window))
		return 0;
	LONG old = GetWindowLongW(window, index);
	if (index == GWL_STYLE)
		window->style = DWORD(value);
	else if (index == GWL_EXSTYLE)
		window->exStyle = DWORD(value);
	else if (index >= 0 && std::size_t(index) + sizeof(LONG) <= window->extra.size())
		std::memcpy(window->extra.data() + index, &value, sizeof(value));
	else
		return 0;
	return old;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
	if (!valid(window))
		return 0;
	if (index == GWLP_USERDATA)
		return window->userData;
	if (index >= 0 && std::size_t(index) + sizeof(LONG_PTR) <= window->extra.size())
	{
		LONG_PTR value;
		std::memcpy(&value, window->extra.data() + index, sizeof(value));
		return value;
	}
	return GetWindowLongW(window, index);
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
	if (!valid(window))
		return 0;
	LONG_PTR old = GetWindowLongPtrW(window, index);
	if (index == GWLP_USERDATA)
		window->userData = value;
	else if (index >= 0 && std::size_t(index) + sizeof(LONG_PTR) <= window->extra.size())
		std::memcpy(window->extra.data() + index, &value, sizeof(value));
	else
		return SetWindowLongW(window, index, LONG(value));
	return old;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
	if (!valid(window))
		return FALSE;
	window->title = toWide(text);
	SDL_SetWindowTitle(window->sdl, korvane::win32::utf16ToUtf8(window->title.c_str()).c_str());
	return TRUE;
}

int GetWindowTextW(HWND window, LPWSTR text, int maxCount)
{
	if (!valid(window) || !text || maxCount <= 0)
		return 0;
	int n = int(std::min<std::size_t>(window->title.size(), std::size_t(maxCount - 1)));
	std::copy_n(window->title.begin(), n, text);
	text[n] = 0;
	return n;
}

BOOL SystemParametersInfoW(UINT action, UINT param, LPVOID value, UINT winIni)
{
	if (action != SPI_GETWORKAREA || !value || !ensureVideo())
		return FALSE;
	SDL_Rect usable;
	if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
		return FALSE;
	*static_cast<RECT*>(value) = { usable.x, usable.y, usable.x + usable.w, usable.y + usable.h };
	return TRUE;
}

HWND GetForegroundWindow()
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	return s.foreground;
}

BOOL SetForegroundWindow(HWND window)
{
	if (!valid(window))
		return FALSE;
	State& s = state();
	std::lock_guard lock(s.mutex);
	s.foreground = window;
	return TRUE;
}

namespace korvane::win32
{

SDL_Window* getSdlWindow(HWND window)
{
	return valid(window) ? window->sdl : nullptr;
}

void keepGlLoaded()
{
	// SDL unloads the OpenGL library with the last OpenGL window and loads it
	// again with the next one; one reference of our own keeps it loaded.
	static bool loaded = false;
	if (!loaded && SDL_WasInit(SDL_INIT_VIDEO))
		loaded = SDL_GL_LoadLibrary(nullptr) == 0;
}

bool videoDriverAllowed(const char* chosen, const char* requested)
{
	if (!chosen)
		return false;
	const std::string driver = chosen;
	if (driver != "offscreen" && driver != "dummy")
		return true;
	// The request is a comma-separated list of driver names.
	std::string list = requested ? requested : "";
	size_t start = 0;
	while (start <= list.size())
	{
		const size_t end = std::min(list.find(',', start), list.size());
		if (list.compare(start, end - start, driver) == 0)
			return true;
		start = end + 1;
	}
	return false;
}

#if defined(__SANITIZE_THREAD__)
/*! Mesa's software rasteriser and the LLVM it compiles shaders with synchronise their own threads in
 * ways the thread sanitizer cannot see (neither is instrumented): what it reports inside them is not
 * ours. Every program that links the window layer carries this, the launcher and the tests alike.
 */
extern "C" const char* __tsan_default_suppressions()
{
	return "called_from_lib:swrast_dri.so\n"
		"race:swrast_dri.so\n"
		"deadlock:swrast_dri.so\n"
		"deadlock:libLLVM-15.so.1\n";
}
#endif

namespace
{

//! SDL's video start, which leaves one allocation of libdbus behind that the leak check passes over.
int startSdlVideo()
{
#if defined(__SANITIZE_ADDRESS__)
	// The start asks D-Bus for an input method; when no session bus is named, libdbus looks for one
	// through the X server and keeps a buffer of that search, which SDL_Quit does not free either.
	// The leak check passes over what this thread allocates here, and nothing else of libdbus's.
	__lsan::ScopedDisabler libdbusSearch;
#endif
	return SDL_InitSubSystem(SDL_INIT_VIDEO);
}

}

bool initVideo()
{
	if (startSdlVideo() != 0)
	{
		log::error << L"Video failed; " << utf8ToUtf16(SDL_GetError()) << Endl;
		return false;
	}
	const char* chosen = SDL_GetCurrentVideoDriver();
	if (!videoDriverAllowed(chosen, SDL_GetHint(SDL_HINT_VIDEODRIVER)))
	{
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		log::error << L"Video failed; no display to show the window on (DISPLAY is not set, SDL fell back to \""
			<< utf8ToUtf16(chosen) << L"\"); set SDL_VIDEODRIVER=offscreen to run without one" << Endl;
		return false;
	}
	keepGlLoaded();
	return true;
}

RECT fitFrameInside(const RECT& workArea, const RECT& frame, const RECT& client)
{
	// Wide arithmetic: a hand-made rectangle may hold anything.
	const int64_t frameWidth = int64_t(frame.left) + frame.right;
	const int64_t frameHeight = int64_t(frame.top) + frame.bottom;
	const int64_t maxWidth = std::max<int64_t>(int64_t(workArea.right) - workArea.left - frameWidth, 1);
	const int64_t maxHeight = std::max<int64_t>(int64_t(workArea.bottom) - workArea.top - frameHeight, 1);
	const int64_t width = std::clamp<int64_t>(int64_t(client.right) - client.left, 1, maxWidth);
	const int64_t height = std::clamp<int64_t>(int64_t(client.bottom) - client.top, 1, maxHeight);
	// Past the right or bottom edge moves left or up; past the left or top edge (checked last) moves right or down.
	int64_t x = std::min<int64_t>(client.left, int64_t(workArea.right) - frame.right - width);
	int64_t y = std::min<int64_t>(client.top, int64_t(workArea.bottom) - frame.bottom - height);
	x = std::max<int64_t>(x, int64_t(workArea.left) + frame.left);
	y = std::max<int64_t>(y, int64_t(workArea.top) + frame.top);
	return { LONG(x), LONG(y), LONG(x + width), LONG(y + height) };
}

void setGlAttributes()
{
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
}

std::string utf16ToUtf8(const WCHAR* text)
{
	return text ? core::utf16ToUtf8(std::wstring(text)) : std::string();
}

std::wstring utf8ToUtf16(const char* text)
{
	return text ? core::utf8ToUtf16(std::string(text)) : std::wstring();
}

}
