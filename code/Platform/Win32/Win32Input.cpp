#include "Platform/Win32/Win32Input.h"
#include "Platform/Win32/Win32WindowState.h"

#include <unistd.h>

#include <vector>

namespace korvane::win32::detail
{
namespace
{

// The cursor in screen coordinates as the pumped events and SetCursorPos left it;
// events pushed by a program do not move SDL's own mouse state.
POINT g_cursor = { 0, 0 };

POINT windowOrigin(HWND window)
{
	int x = 0, y = 0;
	SDL_GetWindowPosition(window->sdl, &x, &y);
	return { x, y };
}

}

void trackMouse(const SDL_Event& event)
{
	switch (event.type)
	{
	case SDL_MOUSEMOTION: {
		HWND window = windowOf(event.motion.windowID);
		if (!window)
			break;
		POINT origin = windowOrigin(window);
		g_cursor = { origin.x + event.motion.x, origin.y + event.motion.y };
		break;
	}
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP: {
		int vk = 0;
		if (event.button.button == SDL_BUTTON_LEFT)
			vk = VK_LBUTTON;
		else if (event.button.button == SDL_BUTTON_RIGHT)
			vk = VK_RBUTTON;
		else if (event.button.button == SDL_BUTTON_MIDDLE)
			vk = VK_MBUTTON;
		if (vk)
			setKeyDown(vk, event.type == SDL_MOUSEBUTTONDOWN);
		HWND window = windowOf(event.button.windowID);
		if (window)
		{
			POINT origin = windowOrigin(window);
			g_cursor = { origin.x + event.button.x, origin.y + event.button.y };
		}
		break;
	}
	default:
		break;
	}
}

}

using namespace korvane::win32::detail;

HWND GetActiveWindow()
{
	return GetForegroundWindow();
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId)
{
	if (!valid(window))
		return 0;
	if (processId)
		*processId = GetCurrentProcessId();
	// Windows live on the thread that started video; any non-zero id names it.
	return 1;
}

DWORD GetCurrentProcessId()
{
	return DWORD(getpid());
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam)
{
	if (!callback)
		return FALSE;
	std::vector<HWND> windows;
	{
		State& s = state();
		std::lock_guard lock(s.mutex);
		windows.assign(s.windows.begin(), s.windows.end());
	}
	// The callback may destroy windows, so it walks a copy and skips the gone ones.
	for (HWND window : windows)
	{
		if (!valid(window))
			continue;
		if (!callback(window, lParam))
			break;
	}
	return TRUE;
}

BOOL GetCursorPos(POINT* point)
{
	if (!point)
		return FALSE;
	State& s = state();
	std::lock_guard lock(s.mutex);
	*point = g_cursor;
	return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	g_cursor = { x, y };
	// SDL only moves the pointer inside one of its windows: the one with focus.
	HWND window = s.foreground;
	if (window && s.videoReady && std::this_thread::get_id() == s.videoThread)
	{
		POINT origin = windowOrigin(window);
		SDL_WarpMouseInWindow(window->sdl, x - origin.x, y - origin.y);
	}
	return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point)
{
	if (!valid(window) || !point)
		return FALSE;
	POINT origin = windowOrigin(window);
	point->x -= origin.x;
	point->y -= origin.y;
	return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
	if (!valid(window) || !point)
		return FALSE;
	POINT origin = windowOrigin(window);
	point->x += origin.x;
	point->y += origin.y;
	return TRUE;
}
