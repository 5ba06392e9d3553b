#include "Platform/Win32/Win32Window.h"

#include <SDL2/SDL.h>

#include "Core/Io/Utf8Encoding.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

const IID IID_IUnknown = { 0x00000000, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

struct HWND__
{
	SDL_Window* sdl = nullptr;
	Uint32 sdlId = 0;
	WNDPROC proc = nullptr;
	HCURSOR classCursor = nullptr;
	DWORD style = 0;
	DWORD exStyle = 0;
	LONG_PTR userData = 0;
	std::vector<BYTE> extra;
	std::wstring title;
	bool destroying = false;
	// SDL windows are at least one pixel wide and high; a Win32 window can have
	// an empty client area, which these remember.
	bool emptyWidth = false;
	bool emptyHeight = false;
};

// Handles given out for the module, icons and cursors: only their identity matters.
struct HINSTANCE__
{
	int unused;
};
struct HICON__
{
	int unused;
};
struct HCURSOR__
{
	int unused;
};

namespace
{

struct WindowClass
{
	WNDCLASSEXW desc;
	std::wstring name;
};

// Window, class and queue state of the process. Windows belong to the thread
// that made the first one (SDL video must stay on one thread); the queue is shared.
struct State
{
	std::recursive_mutex mutex;
	std::map<std::wstring, WindowClass> classes;
	std::set<HWND> windows;
	std::map<Uint32, HWND> bySdlId;
	std::deque<MSG> queue;
	bool quitPosted = false;
	int quitCode = 0;
	HWND foreground = nullptr;
	HCURSOR cursor = nullptr;
	bool videoReady = false;
	std::thread::id videoThread;
	bool keyDown[256] = {};
};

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
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
		return false;
	korvane::win32::keepGlLoaded();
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

void post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	MSG msg = {};
	msg.hwnd = window;
	msg.message = message;
	msg.wParam = wParam;
	msg.lParam = lParam;
	msg.time = tickCount();
	state().queue.push_back(msg);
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

void applyStyle(HWND window)
{
	if (window->sdl)
		SDL_SetWindowBordered(window->sdl, (window->style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
}

int virtualKey(SDL_Keycode key)
{
	if (key >= SDLK_a && key <= SDLK_z)
		return 'A' + int(key - SDLK_a);
	if (key >= SDLK_0 && key <= SDLK_9)
		return '0' + int(key - SDLK_0);
	if (key >= SDLK_F1 && key <= SDLK_F12)
		return VK_F1 + int(key - SDLK_F1);
	if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
		return VK_NUMPAD0 + 1 + int(key - SDLK_KP_1);
	switch (key)
	{
	case SDLK_RETURN:
	case SDLK_KP_ENTER:
		return VK_RETURN;
	case SDLK_ESCAPE: return VK_ESCAPE;
	case SDLK_BACKSPACE: return VK_BACK;
	case SDLK_TAB: return VK_TAB;
	case SDLK_SPACE: return VK_SPACE;
	case SDLK_PAUSE: return VK_PAUSE;
	case SDLK_CAPSLOCK: return VK_CAPITAL;
	case SDLK_PAGEUP: return VK_PRIOR;
	case SDLK_PAGEDOWN: return VK_NEXT;
	case SDLK_END: return VK_END;
	case SDLK_HOME: return VK_HOME;
	case SDLK_LEFT: return VK_LEFT;
	case SDLK_UP: return VK_UP;
	case SDLK_RIGHT: return VK_RIGHT;
	case SDLK_DOWN: return VK_DOWN;
	case SDLK_INSERT: return VK_INSERT;
	case SDLK_DELETE: return VK_DELETE;
	case SDLK_LGUI: return VK_LWIN;
	case SDLK_RGUI: return VK_RWIN;
	case SDLK_KP_0: return VK_NUMPAD0;
	case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
	case SDLK_KP_PLUS: return VK_ADD;
	case SDLK_KP_MINUS: return VK_SUBTRACT;
	case SDLK_KP_PERIOD: return VK_DECIMAL;
	case SDLK_KP_DIVIDE: return VK_DIVIDE;
	case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
	case SDLK_SCROLLLOCK: return VK_SCROLL;
	case SDLK_LSHIFT: return VK_LSHIFT;
	case SDLK_RSHIFT: return VK_RSHIFT;
	case SDLK_LCTRL: return VK_LCONTROL;
	case SDLK_RCTRL: return VK_RCONTROL;
	case SDLK_LALT: return VK_LMENU;
	case SDLK_RALT: return VK_RMENU;
	case SDLK_SEMICOLON: return VK_OEM_1;
	case SDLK_EQUALS: return VK_OEM_PLUS;
	case SDLK_COMMA: return VK_OEM_COMMA;
	case SDLK_MINUS: return VK_OEM_MINUS;
	case SDLK_PERIOD: return VK_OEM_PERIOD;
	case SDLK_SLASH: return VK_OEM_2;
	case SDLK_BACKQUOTE: return VK_OEM_3;
	case SDLK_LEFTBRACKET: return VK_OEM_4;
	case SDLK_BACKSLASH: return VK_OEM_5;
	case SDLK_RIGHTBRACKET: return VK_OEM_6;
	case SDLK_QUOTE: return VK_OEM_7;
	default: return 0;
	}
}

// Key state as the translated messages report it; events pushed into SDL's queue
// by a program do not move SDL's own keyboard state, so the layer keeps its own.
void trackKey(int vk, bool down, Uint16 mod)
{
	State& s = state();
	if (vk > 0 && vk < 256)
		s.keyDown[vk] = down;
	s.keyDown[VK_CONTROL] = (mod & KMOD_CTRL) != 0 || s.keyDown[VK_LCONTROL] || s.keyDown[VK_RCONTROL];
	s.keyDown[VK_MENU] = (mod & KMOD_ALT) != 0 || s.keyDown[VK_LMENU] || s.keyDown[VK_RMENU];
	s.keyDown[VK_SHIFT] = (mod & KMOD_SHIFT) != 0 || s.keyDown[VK_LSHIFT] || s.keyDown[VK_RSHIFT];
}

HWND windowOf(Uint32 sdlId)
{
	State& s = state();
	auto it = s.bySdlId.find(sdlId);
	return it != s.bySdlId.end() ? it->second : nullptr;
}

void translate(const SDL_Event& event)
{
	State& s = state();
	switch (event.type)
	{
	case SDL_WINDOWEVENT: {
		HWND window = windowOf(event.window.windowID);
		if (!window)
			break;
		switch (event.window.event)
		{
		case SDL_WINDOWEVENT_CLOSE:
			post(window, WM_CLOSE, 0, 0);
			break;
		case SDL_WINDOWEVENT_FOCUS_GAINED:
			s.foreground = window;
			post(window, WM_ACTIVATE, WA_ACTIVE, 0);
			break;
		case SDL_WINDOWEVENT_FOCUS_LOST:
			if (s.foreground == window)
				s.foreground = nullptr;
			post(window, WM_ACTIVATE, WA_INACTIVE, 0);
			break;
		case SDL_WINDOWEVENT_SIZE_CHANGED:
			post(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(event.window.data1), WORD(event.window.data2)));
			break;
		case SDL_WINDOWEVENT_MINIMIZED:
			post(window, WM_SIZE, SIZE_MINIMIZED, 0);
			break;
		case SDL_WINDOWEVENT_MOVED:
			post(window, WM_MOVE, 0, MAKELPARAM(WORD(event.window.data1), WORD(event.window.data2)));
			break;
		default:
			break;
		}
		break;
	}
	case SDL_KEYDOWN:
	case SDL_KEYUP: {
		bool down = event.type == SDL_KEYDOWN;
		int vk = virtualKey(event.key.keysym.sym);
		trackKey(vk, down, event.key.keysym.mod);
		HWND window = windowOf(event.key.windowID);
		if (!window)
			window = s.foreground;
		if (!window || vk == 0)
			break;
		int generic = vk;
		if (vk == VK_LCONTROL || vk == VK_RCONTROL)
			generic = VK_CONTROL;
		else if (vk == VK_LMENU || vk == VK_RMENU)
			generic = VK_MENU;
		else if (vk == VK_LSHIFT || vk == VK_RSHIFT)
			generic = VK_SHIFT;
		bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
		// Repeat count 1, scan code, context bit 29 with Alt, previous state and transition bits.
		DWORD lParam = 1u | (DWORD(event.key.keysym.scancode & 0xFF) << 16);
		if (alt)
			lParam |= 1u << 29;
		if (!down)
			lParam |= 3u << 30;
		else if (event.key.repeat)
			lParam |= 1u << 30;
		UINT message;
		if (alt || generic == VK_MENU || generic == VK_F1 + 9)
			message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
		else
			message = down ? WM_KEYDOWN : WM_KEYUP;
		post(window, message, WPARAM(generic), LPARAM(lParam));
		break;
	}
	case SDL_MOUSEMOTION: {
		HWND window = windowOf(event.motion.windowID);
		if (!window)
			break;
		post(window, WM_SETCURSOR, WPARAM(window), MAKELPARAM(WORD(HTCLIENT), WORD(WM_MOUSEMOVE)));
		post(window, WM_MOUSEMOVE, 0, MAKELPARAM(WORD(event.motion.x), WORD(event.motion.y)));
		break;
	}
	default:
		break;
	}
}

bool matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax)
{
	if (window && msg.hwnd != window)
		return false;
	if (filterMin == 0 && filterMax == 0)
		return true;
	return msg.message >= filterMin && msg.message <= filterMax;
}

void showCursor(HCURSOR cursor)
{
	if (!state().videoReady)
		return;
	if (cursor)
	{
		if (!g_sdlArrow)
			g_sdlArrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
		if (g_sdlArrow)
			SDL_SetCursor(g_sdlArrow);
		SDL_ShowCursor(SDL_ENABLE);
	}
	else
		SDL_ShowCursor(SDL_DISABLE);
}

}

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

BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
	if (!msg)
		return FALSE;
	State& s = state();
	std::lock_guard lock(s.mutex);
	if (s.videoReady && std::this_thread::get_id() == s.videoThread)
	{
		SDL_Event event;
		while (SDL_PollEvent(&event))
			translate(event);
	}
	for (auto it = s.queue.begin(); it != s.queue.end(); ++it)
	{
		if (!matches(*it, window, filterMin, filterMax))
			continue;
		*msg = *it;
		if (removeFlags & PM_REMOVE)
			s.queue.erase(it);
		return TRUE;
	}
	// WM_QUIT comes only once the queue holds nothing else.
	if (s.quitPosted && s.queue.empty() && (filterMin == 0 || (WM_QUIT >= filterMin && WM_QUIT <= filterMax)))
	{
		*msg = {};
		msg->message = WM_QUIT;
		msg->wParam = WPARAM(s.quitCode);
		msg->time = tickCount();
		if (removeFlags & PM_REMOVE)
			s.quitPosted = false;
		return TRUE;
	}
	return FALSE;
}

BOOL TranslateMessage(const MSG* msg)
{
	// Character messages are not used by the engine; key messages pass unchanged.
	return (msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
	if (!msg || !valid(msg->hwnd))
		return 0;
	return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (window && !valid(window))
		return FALSE;
	State& s = state();
	std::lock_guard lock(s.mutex);
	post(window, message, wParam, lParam);
	return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (!valid(window))
		return 0;
	return window->proc(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	s.quitPosted = true;
	s.quitCode = exitCode;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (!valid(window))
		return 0;
	switch (message)
	{
	case WM_CLOSE:
		DestroyWindow(window);
		return 0;
	case WM_SETCURSOR:
		SetCursor(window->classCursor);
		return TRUE;
	case WM_ERASEBKGND:
		return TRUE;
	default:
		return 0;
	}
}

SHORT GetAsyncKeyState(int virtualKey)
{
	if (virtualKey <= 0 || virtualKey >= 256)
		return 0;
	State& s = state();
	bool down = s.keyDown[virtualKey];
	if (!down && s.videoReady)
	{
		SDL_Keymod mod = SDL_GetModState();
		if (virtualKey == VK_CONTROL)
			down = (mod & KMOD_CTRL) != 0;
		else if (virtualKey == VK_MENU)
			down = (mod & KMOD_ALT) != 0;
		else if (virtualKey == VK_SHIFT)
			down = (mod & KMOD_SHIFT) != 0;
	}
	return down ? SHORT(0x8000) : SHORT(0);
}

HCURSOR SetCursor(HCURSOR cursor)
{
	State& s = state();
	HCURSOR old = s.cursor;
	s.cursor = cursor;
	showCursor(cursor);
	return old;
}

HCURSOR GetCursor()
{
	return state().cursor;
}

int MessageBoxW(HWND window, LPCWSTR text, LPCWSTR caption, UINT type)
{
	std::string message = korvane::win32::utf16ToUtf8(text ? text : L"");
	std::string title = korvane::win32::utf16ToUtf8(caption ? caption : L"Error");

	struct Button
	{
		int id;
		const char* text;
	};
	std::vector<Button> buttons;
	switch (type & 0xF)
	{
	case MB_OKCANCEL: buttons = { { IDOK, "OK" }, { IDCANCEL, "Cancel" } }; break;
	case MB_ABORTRETRYIGNORE: buttons = { { IDABORT, "Abort" }, { IDRETRY, "Retry" }, { IDIGNORE, "Ignore" } }; break;
	case MB_YESNOCANCEL: buttons = { { IDYES, "Yes" }, { IDNO, "No" }, { IDCANCEL, "Cancel" } }; break;
	case MB_YESNO: buttons = { { IDYES, "Yes" }, { IDNO, "No" } }; break;
	case MB_RETRYCANCEL: buttons = { { IDRETRY, "Retry" }, { IDCANCEL, "Cancel" } }; break;
	default: buttons = { { IDOK, "OK" } }; break;
	}
	std::vector<SDL_MessageBoxButtonData> data;
	for (const Button& b : buttons)
		data.push_back({ 0, b.id, b.text });
	data.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
	data.back().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

	SDL_MessageBoxData box = {};
	switch (type & 0xF0)
	{
	case MB_ICONERROR: box.flags = SDL_MESSAGEBOX_ERROR; break;
	case MB_ICONWARNING: box.flags = SDL_MESSAGEBOX_WARNING; break;
	default: box.flags = SDL_MESSAGEBOX_INFORMATION; break;
	}
	box.window = valid(window) ? window->sdl : nullptr;
	box.title = title.c_str();
	box.message = message.c_str();
	box.numbuttons = int(data.size());
	box.buttons = data.data();
	int pressed = 0;
	if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed <= 0)
		return 0;
	return pressed;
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
