/*
 * Queues messages and hands them to window procedures. PeekMessageW first turns pending SDL events
 * into queued messages, then takes the first match; DispatchMessageW passes it to the window's
 * procedure, and DefWindowProcW gives the default answers. Quit is a flag beside the queue, not an
 * entry in it.
 */
#include "Platform/Win32/Win32WindowState.h"

namespace korvane::win32::detail
{

// Takes no lock; PeekMessageW and PostMessageW call in with the mutex held.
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

}

using namespace korvane::win32::detail;

namespace
{

// A null window matches every message, two zero filters switch the range off, and both range ends
// are included.
bool matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax)
{
	if (window && msg.hwnd != window)
		return false;
	if (filterMin == 0 && filterMax == 0)
		return true;
	return msg.message >= filterMin && msg.message <= filterMax;
}

}

BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
	if (!msg)
		return FALSE;
	State& s = state();
	std::lock_guard lock(s.mutex);
	// Other threads skip the SDL events and see only what is already queued.
	if (s.videoReady && std::this_thread::get_id() == s.videoThread)
	{
		// Runs before polling, so a held change that is now due shows before newer ones arrive.
		releaseSeenKeys();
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
		// A peek without PM_REMOVE leaves the quit pending.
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
	// A null window may be posted to, but DispatchMessageW drops such a message.
	if (window && !valid(window))
		return FALSE;
	State& s = state();
	std::lock_guard lock(s.mutex);
	post(window, message, wParam, lParam);
	return TRUE;
}

// Calls the procedure directly on the calling thread, ahead of anything queued.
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
	// Wakes a MessageBoxW waiting on this condition, so the quit can end its box.
	s.changed.notify_all();
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (!valid(window))
		return 0;
	switch (message)
	{
	case WM_CLOSE:
		// The handle is no longer valid after this.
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
