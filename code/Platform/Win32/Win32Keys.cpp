/*
 * Turns SDL events into Win32-style messages and keeps two separate records of the keyboard. The
 * polled state behind GetAsyncKeyState holds later changes back until a reader has seen the
 * current one, so a quick tap is not lost between two polls; the numbered log behind nextKeyChange
 * takes each change at once. Both are fed by translate, which the message pump runs after
 * releaseSeenKeys and with the state's mutex held, so the helpers here take no lock themselves.
 */
#include "Platform/Win32/Win32WindowState.h"

namespace korvane::win32::detail
{
namespace
{

// An even number: the oldest whole taps make room.
constexpr size_t MaxHeldKeyChanges = 16;

}

// Answers 0 for a key without a mapping; the state and the log ignore that code, and translate
// posts no message for it.
int virtualKey(SDL_Keycode key)
{
	// SDL letter codes are lower-case ASCII and virtual keys upper-case: SDLK_c gives 'A' + 2,
	// which is 'C'.
	if (key >= SDLK_a && key <= SDLK_z)
		return 'A' + int(key - SDLK_a);
	if (key >= SDLK_0 && key <= SDLK_9)
		return '0' + int(key - SDLK_0);
	if (key >= SDLK_F1 && key <= SDLK_F12)
		return VK_F1 + int(key - SDLK_F1);
	// SDL places keypad 0 after keypad 9, so 0 has its own case below. Keypad 5 gives VK_NUMPAD0 +
	// 1 + 4.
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
void setKeyDown(int vk, bool down)
{
	if (vk <= 0 || vk >= 256)
		return;
	State& s = state();
	// Changes waiting behind keyDown, oldest first; the last one, if there is one, is the newest
	// known state.
	std::deque<bool>& held = s.keysHeld[vk];
	// A repeat is no change.
	if ((held.empty() ? s.keyDown[vk] : held.back()) == down)
		return;
	// Nothing waits and the shown state has been read, so the change shows at once. For a down and
	// up in one pump, the down shows here and the up is held until GetAsyncKeyState has reported
	// the down.
	if (held.empty() && !s.keyUnseen[vk])
	{
		s.keyDown[vk] = down;
		s.keyUnseen[vk] = true;
		return;
	}
	// A key nobody reads would gather changes without end: whole taps are let go first.
	if (held.size() >= MaxHeldKeyChanges)
		held.erase(held.begin(), held.begin() + 2);
	// As repeats never get this far, held entries alternate between down and up; dropping two at a
	// time keeps the front the opposite of keyDown.
	held.push_back(down);
}

// Moves each key on by at most one held change per pump, and only if its present state was read.
void releaseSeenKeys()
{
	State& s = state();
	bool released = false;
	for (int vk = 1; vk < 256; ++vk)
	{
		std::deque<bool>& held = s.keysHeld[vk];
		if (!held.empty() && !s.keyUnseen[vk])
		{
			s.keyDown[vk] = held.front();
			s.keyUnseen[vk] = true;
			held.pop_front();
			released = true;
		}
	}
	// Key 0 is no key, so this only recomputes the combined Ctrl, Alt and Shift states.
	if (released)
		trackKey(0, false, SDL_GetModState());
}

// Jumps each key to its newest state and forgets what was held back, read or not.
void settleKeys()
{
	State& s = state();
	for (int vk = 1; vk < 256; ++vk)
	{
		std::deque<bool>& held = s.keysHeld[vk];
		if (!held.empty())
			s.keyDown[vk] = held.back();
		held.clear();
		s.keyUnseen[vk] = false;
	}
	trackKey(0, false, SDL_GetModState());
}

void recordKeyChange(int vk, bool down)
{
	if (vk <= 0 || vk >= 256)
		return;
	State& s = state();
	if (s.keyRecordedDown[vk] == down)
		return;
	s.keyRecordedDown[vk] = down;
	if (s.keyChanges.size() >= korvane::win32::KeyChangesKept)
		s.keyChanges.pop_front();
	// Incrementing first makes the first serial 1 and leaves 0 to mean no change yet.
	// nextKeyChange relies on serials without gaps.
	s.keyChanges.push_back({ ++s.newestKeyChange, vk, down });
}

void trackKey(int vk, bool down, Uint16 mod)
{
	State& s = state();
	setKeyDown(vk, down);
	// The combined codes are written directly, never held back. The left and right states are
	// included because a released key may still be shown as down for its reader.
	s.keyDown[VK_CONTROL] = (mod & KMOD_CTRL) != 0 || s.keyDown[VK_LCONTROL] || s.keyDown[VK_RCONTROL];
	s.keyDown[VK_MENU] = (mod & KMOD_ALT) != 0 || s.keyDown[VK_LMENU] || s.keyDown[VK_RMENU];
	s.keyDown[VK_SHIFT] = (mod & KMOD_SHIFT) != 0 || s.keyDown[VK_LSHIFT] || s.keyDown[VK_RSHIFT];
}

void translate(const SDL_Event& event)
{
	State& s = state();
	// Button events are handled only in here; the switch below posts no message for them.
	trackMouse(event);
	switch (event.type)
	{
	case SDL_WINDOWEVENT: {
		HWND window = windowOf(event.window.windowID);
		if (!window)
			break;
		if (window->fitPending)
			keepInWorkArea(window);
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
			// Another window may have gained focus already; its claim must stay.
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
			// A negative position wraps into the 16-bit word: x = -8 is stored as 0xFFF8, so the
			// receiver has to sign-extend it.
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
		// State and log are updated before the window lookup, so a release counts even when no
		// window can take the message.
		trackKey(vk, down, event.key.keysym.mod);
		recordKeyChange(vk, down);
		HWND window = windowOf(event.key.windowID);
		if (!window)
			window = s.foreground;
		if (!window || vk == 0)
			break;
		// Messages carry the combined modifier code, while the tracked state keeps left and right
		// apart.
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
		// Keys with Alt held, Alt itself and F10 (VK_F1 + 9) go out as system key messages.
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

void showCursor(HCURSOR cursor)
{
	if (!state().videoReady)
		return;
	if (cursor)
	{
		// Created on first use and then kept; every non-null handle shows this same arrow.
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

using namespace korvane::win32::detail;

// Reading has an effect: it marks the state as seen, which lets the next pump release a held
// change. Only the top bit is reported, so a pressed key gives a negative value.
SHORT GetAsyncKeyState(int virtualKey)
{
	if (virtualKey <= 0 || virtualKey >= 256)
		return 0;
	State& s = state();
	bool down = s.keyDown[virtualKey];
	s.keyUnseen[virtualKey] = false;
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

namespace korvane::win32
{

uint32_t newestKeyChange()
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	return s.newestKeyChange;
}

bool nextKeyChange(uint32_t after, KeyChange& outChange)
{
	State& s = state();
	std::lock_guard lock(s.mutex);
	if (s.keyChanges.empty() || s.keyChanges.back().serial <= after)
		return false;
	// Serials are consecutive, so the one wanted sits at a known place unless it was let go.
	const uint32_t oldest = s.keyChanges.front().serial;
	// With serials 5 to 9 kept, after = 6 takes index 6 + 1 - 5 = 2, serial 7; after = 2 takes
	// serial 5, and the reader misses 3 and 4.
	outChange = after < oldest ? s.keyChanges.front() : s.keyChanges[after + 1 - oldest];
	return true;
}

}

// The handle is remembered even before video is ready, when showCursor does nothing.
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
