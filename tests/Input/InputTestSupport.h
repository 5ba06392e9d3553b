/*
 * Test helpers that feed window, keyboard, mouse and joystick input through SDL, so that the real
 * drivers can run without a person at the machine. The window helper builds an event, pushes it
 * into SDL's queue and runs the message loop before returning. The joystick helper attaches a
 * virtual device to SDL, sets its controls directly and logs the rumble sent back to it. Neither
 * updates an input system: a test does that itself before it reads values.
 */
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <vector>
#include "Platform/Win32/Win32Input.h"

namespace korvane::input::test
{

//! A shown window of this process, which has the input focus; events for it are pushed into SDL's queue.
class TestWindow
{
public:
	HWND window = nullptr;

	TestWindow()
	{
		// A window class name can be registered once per process, so the flag outlives the window.
		// It is set from the result, so a failed registration is tried again by the next window.
		static bool registered = false;
		if (!registered)
		{
			WNDCLASSEXW wc = {};
			wc.cbSize = sizeof(wc);
			wc.lpfnWndProc = DefWindowProcW;
			wc.lpszClassName = L"InputTestWindow";
			registered = RegisterClassExW(&wc) != 0;
		}
		window = CreateWindowExW(0, L"InputTestWindow", L"Input", WS_OVERLAPPEDWINDOW, 100, 50, 320, 240, nullptr, nullptr,
			GetModuleHandleW(nullptr), nullptr);
		EXPECT_TRUE(window);
		ShowWindow(window, SW_SHOW);
		pump();
	}

	~TestWindow()
	{
		DestroyWindow(window);
		// Leftover messages are removed without being dispatched, so the next test's window starts
		// with an empty queue.
		MSG msg;
		while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
			;
	}

	// SDL events name their window by SDL's own id, not by the HWND.
	Uint32 sdlId() const { return SDL_GetWindowID(korvane::win32::getSdlWindow(window)); }

	void pump()
	{
		MSG msg;
		while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
			DispatchMessageW(&msg);
	}

	void focus(bool gained)
	{
		SDL_Event e = {};
		e.type = SDL_WINDOWEVENT;
		e.window.windowID = sdlId();
		e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
		SDL_PushEvent(&e);
		pump();
	}

	void key(SDL_Keycode code, bool down)
	{
		// The zeroed event gets only the key code; the scancode stays 0. Pushing it does not alter
		// SDL's own keyboard state.
		SDL_Event e = {};
		e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
		e.key.windowID = sdlId();
		e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
		e.key.keysym.sym = code;
		SDL_PushEvent(&e);
		pump();
	}

	void button(Uint8 which, bool down)
	{
		SDL_Event e = {};
		e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
		e.button.windowID = sdlId();
		e.button.button = which;
		e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
		// The event carries the present cursor position in client coordinates, so a click does not
		// look like a movement.
		POINT p = {};
		GetCursorPos(&p);
		ScreenToClient(window, &p);
		e.button.x = p.x;
		e.button.y = p.y;
		SDL_PushEvent(&e);
		pump();
	}

	//! Moves the cursor to client coordinates.
	void move(int x, int y)
	{
		// Only the absolute position is given; the relative fields stay 0.
		SDL_Event e = {};
		e.type = SDL_MOUSEMOTION;
		e.motion.windowID = sdlId();
		e.motion.x = x;
		e.motion.y = y;
		SDL_PushEvent(&e);
		pump();
	}
};

//! What a virtual device's rumble callback received.
struct RumbleLog
{
	std::vector<std::pair<Uint16, Uint16>> calls;
};

/*! An SDL virtual joystick: a game controller (an XInput pad) or a plain joystick (a
 * DirectInput device). Detached when destroyed.
 */
class VirtualJoystick
{
public:
	RumbleLog rumble;
	// The instance id stays with the device, whereas its index can shift as others come and go;
	// detach() therefore searches by id.
	SDL_JoystickID id = -1;
	SDL_Joystick* joystick = nullptr;

	explicit VirtualJoystick(bool gameController, const char* name = "Virtual pad")
	{
		// Without this hint SDL drops joystick input while no window of the program has its
		// keyboard focus.
		SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
		// Subsystem use is counted by SDL, so this call is paired with the quit in the destructor.
		EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
		SDL_VirtualJoystickDesc desc = {};
		desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
		desc.type = Uint16(gameController ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_FLIGHT_STICK);
		desc.naxes = gameController ? SDL_CONTROLLER_AXIS_MAX : 6;
		desc.nbuttons = gameController ? 15 : 12;
		desc.nhats = gameController ? 0 : 1;
		desc.name = name;
		// SDL keeps this pointer, so the object must stay at its address while attached. The
		// destructor detaches before the log is destroyed.
		desc.userdata = &rumble;
		desc.Rumble = [](void* user, Uint16 low, Uint16 high) {
			static_cast<RumbleLog*>(user)->calls.emplace_back(low, high);
			return 0;
		};
		const int index = SDL_JoystickAttachVirtualEx(&desc);
		EXPECT_GE(index, 0) << SDL_GetError();
		id = SDL_JoystickGetDeviceInstanceID(index);
		joystick = SDL_JoystickOpen(index);
		EXPECT_TRUE(joystick);
	}

	~VirtualJoystick()
	{
		detach();
		SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
	}

	void detach()
	{
		// Makes a second call harmless, as when a test detaches the device and the destructor
		// follows.
		if (!joystick)
			return;
		SDL_JoystickClose(joystick);
		joystick = nullptr;
		for (int i = 0; i < SDL_NumJoysticks(); ++i)
			if (SDL_JoystickGetDeviceInstanceID(i) == id)
				SDL_JoystickDetachVirtual(i);
	}

	void axis(int which, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick, which, value); }
	void button(int which, bool down) { SDL_JoystickSetVirtualButton(joystick, which, down ? SDL_PRESSED : SDL_RELEASED); }
	void hat(int which, Uint8 value) { SDL_JoystickSetVirtualHat(joystick, which, value); }
};

}
