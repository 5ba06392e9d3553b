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
