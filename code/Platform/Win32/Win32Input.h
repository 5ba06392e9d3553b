#pragma once

// The window system's input calls the engine uses for keyboard and mouse and to
// find its own window: the active window (the one with input focus), window
// owners, the cursor in screen and client coordinates. Key and button state is
// GetAsyncKeyState (Win32Window.h), kept from the events the message pump sees.

#include "Platform/Win32/Win32Window.h"

// Extended window style: the window stays above all non-topmost windows.
constexpr DWORD WS_EX_TOPMOST = 0x00000008;

using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

HWND GetActiveWindow();
// Every window of the layer belongs to this process; answers 0 (and writes no id) for an unknown window.
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
DWORD GetCurrentProcessId();
BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam);

BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);

namespace korvane::win32
{

/*! A key going down or up, as the message pump received it (an auto-repeat is no change). Serials
 * count from 1 in the order the changes arrived, over all keys; `key` is the virtual-key code.
 */
struct KeyChange
{
	uint32_t serial = 0;
	int key = 0;
	bool down = false;
};

//! How many of the newest key changes the layer keeps for readers that take them in order.
constexpr uint32_t KeyChangesKept = 1024;

//! The serial of the newest key change; 0 before the first.
uint32_t newestKeyChange();

//! The oldest kept key change whose serial is above `after`; false when there is none.
bool nextKeyChange(uint32_t after, KeyChange& outChange);

}
