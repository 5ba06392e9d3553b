#pragma once

// The state the window services share between their source files: the window,
// class and queue records of the process and the helpers over them.

#include "Platform/Win32/Win32Input.h"
#include "Platform/Win32/Win32Window.h"

#include <SDL2/SDL.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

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
	// Shown with a caption before the window manager told the frame's widths: fitted again on
	// the window's next events, when they are known.
	bool fitPending = false;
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


namespace korvane::win32::detail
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
	// Guards everything below: messages are posted from any thread.
	std::recursive_mutex mutex;
	std::map<std::wstring, WindowClass> classes;
	std::set<HWND> windows;
	std::map<Uint32, HWND> bySdlId;
	std::deque<MSG> queue;
	bool quitPosted = false;
	int quitCode = 0;
	// Told when a quit is posted or a message box ends; waited on with the mutex above.
	std::condition_variable_any changed;
	HWND foreground = nullptr;
	HCURSOR cursor = nullptr;
	bool videoReady = false;
	std::thread::id videoThread;
	bool keyDown[256] = {};
	// A key's change that GetAsyncKeyState has not looked at since waits with the ones after it:
	// each pump lets the next one through once the one before was seen. So a tap shorter than a
	// frame reaches every reader of that frame, and taps that arrive in one pump (after a stall)
	// stay apart instead of reading as one long press.
	bool keyUnseen[256] = {};
	std::deque<bool> keysHeld[256];
	// Every key change in arrival order, the newest KeyChangesKept of them, for readers that must
	// see each press in its place among the others; a reader keeps the serial it has reached.
	std::deque<korvane::win32::KeyChange> keyChanges;
	uint32_t newestKeyChange = 0;
	// Each key as the recorded changes leave it, so that an auto-repeat records nothing.
	bool keyRecordedDown[256] = {};
};

State& state();

extern HINSTANCE__ g_module;
extern HICON__ g_icon;
extern HCURSOR__ g_arrow;
extern SDL_Cursor* g_sdlArrow;

std::wstring toWide(LPCWSTR text);
bool ensureVideo();
bool valid(HWND window);
DWORD tickCount();
void frameSize(HWND window, int& left, int& top, int& right, int& bottom);
void applyStyle(HWND window);
void keepInWorkArea(HWND window);
HWND windowOf(Uint32 sdlId);

// Message queue.
void post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Key translation and cursor.
int virtualKey(SDL_Keycode key);
void trackKey(int vk, bool down, Uint16 mod);
// Adds a key's change to the ordered record.
void recordKeyChange(int vk, bool down);
// Sets a key or button down or up, holding the change back while the one before is unseen.
void setKeyDown(int vk, bool down);
// Lets through the next held change of each key whose state has been seen since it last changed.
void releaseSeenKeys();
// Puts every key in its newest state at once, with nothing held back or waiting to be seen.
void settleKeys();
void translate(const SDL_Event& event);
// Mouse buttons and cursor position (Win32Input.cpp).
void trackMouse(const SDL_Event& event);
void showCursor(HCURSOR cursor);

}
