/*
 * Checks the Win32 input calls against SDL events pushed by hand. The fixture gives a test its own
 * window; the test queues SDL events that carry that window's SDL id, then pumps the message
 * queue, and only after that reads active window, cursor, key state or recorded key changes. Two
 * views of the keyboard are covered: the polled state, which depends on when it is looked at and
 * pumped, and a numbered record of changes read by serial. Key state and serials outlive a single
 * window, so tests release what they press and count serials from a starting value.
 */
#include "Platform/Win32/Win32Input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace
{

class Win32InputTest : public testing::Test
{
protected:
	HWND window = nullptr;

	void SetUp() override
	{
		// The class stays registered for the whole process while the fixture is built anew for
		// each test, so registration must happen once. The flag turns true only on success, so a
		// failed attempt is repeated by the next test.
		static bool registered = false;
		if (!registered)
		{
			WNDCLASSEXW wc = {};
			wc.cbSize = sizeof(wc);
			wc.lpfnWndProc = DefWindowProcW;
			wc.lpszClassName = L"Win32InputTest";
			registered = RegisterClassExW(&wc) != 0;
		}
		window = CreateWindowExW(0, L"Win32InputTest", L"Input", WS_OVERLAPPEDWINDOW, 200, 120, 300, 200, nullptr, nullptr,
			GetModuleHandleW(nullptr), nullptr);
		ASSERT_TRUE(window);
		pump();
	}

	void TearDown() override
	{
		// Pumping after the destroy takes out messages still waiting, so they don't reach the next
		// test.
		DestroyWindow(window);
		pump();
	}

	void pump()
	{
		MSG msg;
		while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
			DispatchMessageW(&msg);
	}

	Uint32 sdlId() const { return SDL_GetWindowID(korvane::win32::getSdlWindow(window)); }

	void pushKey(Uint32 type, SDL_Keycode key)
	{
		// Only the type, window id and key symbol are filled in. SDL copies the event into its
		// queue, so the local may go out of scope before the pump.
		SDL_Event e = {};
		e.type = type;
		e.key.windowID = sdlId();
		e.key.keysym.sym = key;
		SDL_PushEvent(&e);
	}

	// Screen position of the client area's top-left corner. SDL motion is relative to the window
	// while GetCursorPos answers in screen coordinates, so expected positions are built from this.
	POINT origin()
	{
		POINT p = { 0, 0 };
		EXPECT_TRUE(ClientToScreen(window, &p));
		return p;
	}
};

TEST_F(Win32InputTest, ActiveWindowFollowsFocus)
{
	// The window exists but hasn't been shown yet, so none is active.
	EXPECT_EQ(GetActiveWindow(), nullptr);
	ShowWindow(window, SW_SHOW);
	EXPECT_EQ(GetActiveWindow(), window);
	SDL_Event e = {};
	e.type = SDL_WINDOWEVENT;
	e.window.windowID = sdlId();
	e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
	SDL_PushEvent(&e);
	pump();
	EXPECT_EQ(GetActiveWindow(), nullptr);
	e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
	SDL_PushEvent(&e);
	pump();
	EXPECT_EQ(GetActiveWindow(), window);
}

TEST_F(Win32InputTest, WindowsBelongToThisProcess)
{
	DWORD processId = 0;
	EXPECT_NE(GetWindowThreadProcessId(window, &processId), 0u);
	EXPECT_EQ(processId, DWORD(getpid()));
	EXPECT_EQ(GetCurrentProcessId(), DWORD(getpid()));
	// A marker value: the failed call on a null window must leave the output as it was.
	processId = 7;
	EXPECT_EQ(GetWindowThreadProcessId(nullptr, &processId), 0u);
	EXPECT_EQ(processId, 7u);

	std::vector<HWND> seen;
	// The lambda captures nothing, so it can serve as a plain callback; the vector travels through
	// the LPARAM. Returning TRUE keeps the enumeration going.
	EXPECT_TRUE(EnumWindows([](HWND w, LPARAM p) -> BOOL {
		reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
		return TRUE;
	}, reinterpret_cast<LPARAM>(&seen)));
	EXPECT_NE(std::find(seen.begin(), seen.end(), window), seen.end());
}

TEST_F(Win32InputTest, CursorFollowsMotionAndConvertsBetweenScreenAndClient)
{
	ShowWindow(window, SW_SHOW);
	SDL_Event e = {};
	e.type = SDL_MOUSEMOTION;
	e.motion.windowID = sdlId();
	e.motion.x = 17;
	e.motion.y = 29;
	SDL_PushEvent(&e);
	pump();
	const POINT o = origin();
	POINT p = {};
	ASSERT_TRUE(GetCursorPos(&p));
	EXPECT_EQ(p.x, o.x + 17);
	EXPECT_EQ(p.y, o.y + 29);
	ASSERT_TRUE(ScreenToClient(window, &p));
	EXPECT_EQ(p.x, 17);
	EXPECT_EQ(p.y, 29);

	ASSERT_TRUE(SetCursorPos(o.x + 5, o.y + 6));
	pump();
	ASSERT_TRUE(GetCursorPos(&p));
	EXPECT_EQ(p.x, o.x + 5);
	EXPECT_EQ(p.y, o.y + 6);
	EXPECT_FALSE(ScreenToClient(nullptr, &p));
}

TEST_F(Win32InputTest, MouseButtonsAreAsyncKeys)
{
	ShowWindow(window, SW_SHOW);
	const struct
	{
		Uint8 button;
		int vk;
	} table[] = { { SDL_BUTTON_LEFT, VK_LBUTTON }, { SDL_BUTTON_RIGHT, VK_RBUTTON }, { SDL_BUTTON_MIDDLE, VK_MBUTTON } };
	for (const auto& row : table)
	{
		SDL_Event e = {};
		e.type = SDL_MOUSEBUTTONDOWN;
		e.button.windowID = sdlId();
		e.button.button = row.button;
		SDL_PushEvent(&e);
		pump();
		// The top bit of the result means the key is down.
		EXPECT_TRUE(GetAsyncKeyState(row.vk) & 0x8000) << row.vk;
		e.type = SDL_MOUSEBUTTONUP;
		SDL_PushEvent(&e);
		pump();
		EXPECT_FALSE(GetAsyncKeyState(row.vk) & 0x8000) << row.vk;
	}
}


TEST_F(Win32InputTest, APressReleasedBeforeAnyoneLookedIsSeenDownUntilTheNextPump)
{
	ShowWindow(window, SW_SHOW);
	pump();
	const struct
	{
		Uint32 down;
		Uint32 up;
		Uint8 button;
		SDL_Keycode key;
		int vk;
	} table[] = {
		{ SDL_KEYDOWN, SDL_KEYUP, 0, SDLK_RETURN, VK_RETURN },
		{ SDL_KEYDOWN, SDL_KEYUP, 0, SDLK_ESCAPE, VK_ESCAPE },
		{ SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0, VK_LBUTTON },
	};
	for (const auto& row : table)
	{
		// Each row must start from a released key, or the press checked below could be a leftover.
		EXPECT_EQ(GetAsyncKeyState(row.vk), 0) << row.vk;
		for (Uint32 type : { row.down, row.up })
		{
			SDL_Event e = {};
			e.type = type;
			// A button of 0 marks a keyboard row. The button and key members share storage in the
			// SDL_Event union, so only the one matching the type is filled in.
			if (row.button)
			{
				e.button.windowID = sdlId();
				e.button.button = row.button;
			}
			else
			{
				e.key.windowID = sdlId();
				e.key.keysym.sym = row.key;
			}
			SDL_PushEvent(&e);
		}
		pump();
		// Both events were handled before anyone looked: every look until the next pump sees the tap.
		EXPECT_EQ(GetAsyncKeyState(row.vk), SHORT(0x8000)) << row.vk;
		// A second look gives the same answer, so looking doesn't use up the press; the pump after
		// it lets the release through.
		EXPECT_EQ(GetAsyncKeyState(row.vk), SHORT(0x8000)) << row.vk;
		pump();
		EXPECT_EQ(GetAsyncKeyState(row.vk), 0) << row.vk;
	}
}

// After a stall, taps typed meanwhile come in one pump: each press and each release is let through
// at a pump of its own, once the one before has been looked at, so two taps do not read as one.
TEST_F(Win32InputTest, TapsThatArriveInOnePumpAreSeenOneByOne)
{
	ShowWindow(window, SW_SHOW);
	pump();
	const SDL_Keycode keys[] = { SDLK_DOWN, SDLK_DOWN, SDLK_RETURN };
	for (const SDL_Keycode key : keys)
	{
		for (const Uint32 type : { Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP) })
			pushKey(type, key);
	}
	// One look at both keys after each pump, as the input system's step does.
	std::vector<std::pair<bool, bool>> looks;
	// Changes queue per key, so the first pump shows both Down and Return pressed although Return
	// was typed last. The second releases both, the third presses Down again, the fourth releases
	// it, and the last two show that nothing is left over.
	for (int i = 0; i < 6; ++i)
	{
		pump();
		looks.emplace_back(GetAsyncKeyState(VK_DOWN) < 0, GetAsyncKeyState(VK_RETURN) < 0);
	}
	const std::vector<std::pair<bool, bool>> expected = {
		{ true, true }, { false, false }, { true, false }, { false, false }, { false, false }, { false, false }
	};
	EXPECT_EQ(expected, looks);

	// A pump without a look in between lets nothing further through.
	for (const Uint32 type : { Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP), Uint32(SDL_KEYDOWN) })
		pushKey(type, SDLK_ESCAPE);
	pump();
	pump();
	// The second pump had no look before it, so the release is still held back and the key reads
	// as down.
	EXPECT_LT(GetAsyncKeyState(VK_ESCAPE), 0);
	pump();
	EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
	pump();
	EXPECT_LT(GetAsyncKeyState(VK_ESCAPE), 0);
	pump();
	// No release was queued after the second press, so the key stays down across pumps until one
	// is pushed.
	EXPECT_LT(GetAsyncKeyState(VK_ESCAPE), 0);
	pushKey(SDL_KEYUP, SDLK_ESCAPE);
	pump();
	EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
}

// Every key change since `after`, as (virtual key, down), checking that the serials run on by one.
std::vector<std::pair<int, bool>> changesAfter(uint32_t after)
{
	std::vector<std::pair<int, bool>> changes;
	korvane::win32::KeyChange change;
	while (korvane::win32::nextKeyChange(after, change))
	{
		// Holds only while the reader is within the kept changes; one that fell behind would skip
		// serials here.
		EXPECT_EQ(after + 1, change.serial);
		changes.emplace_back(change.key, change.down);
		after = change.serial;
	}
	return changes;
}

// The key changes are recorded in the order they came, over all keys; an auto-repeat is no change.
TEST_F(Win32InputTest, KeyChangesAreRecordedInTheOrderTheyCame)
{
	ShowWindow(window, SW_SHOW);
	pump();
	const uint32_t before = korvane::win32::newestKeyChange();
	// Eight events make six changes: the repeated Down press and the lone F13 release add none.
	const std::pair<Uint32, SDL_Keycode> events[] = { { SDL_KEYDOWN, SDLK_DOWN }, { SDL_KEYDOWN, SDLK_DOWN }, { SDL_KEYUP, SDLK_DOWN },
		{ SDL_KEYDOWN, SDLK_DOWN }, { SDL_KEYDOWN, SDLK_RETURN }, { SDL_KEYUP, SDLK_DOWN }, { SDL_KEYUP, SDLK_RETURN }, { SDL_KEYUP, SDLK_F13 } };
	for (const auto& [type, key] : events)
		pushKey(type, key);
	pump();
	const std::vector<std::pair<int, bool>> expected = { { VK_DOWN, true }, { VK_DOWN, false }, { VK_DOWN, true }, { VK_RETURN, true },
		{ VK_DOWN, false }, { VK_RETURN, false } };
	EXPECT_EQ(expected, changesAfter(before));
	EXPECT_EQ(before + 6, korvane::win32::newestKeyChange());
	korvane::win32::KeyChange change;
	EXPECT_FALSE(korvane::win32::nextKeyChange(before + 6, change));
}

// Only the newest changes are kept: a reader that fell further behind gets the oldest kept next.
TEST_F(Win32InputTest, OnlyTheNewestKeyChangesAreKept)
{
	ShowWindow(window, SW_SHOW);
	pump();
	const uint32_t before = korvane::win32::newestKeyChange();
	// Each round records a press and a release. If 64 changes were kept, 36 rounds would make 72,
	// which is 8 more than fit.
	for (uint32_t i = 0; i < korvane::win32::KeyChangesKept / 2 + 4; ++i)
	{
		pushKey(SDL_KEYDOWN, SDLK_SPACE);
		pushKey(SDL_KEYUP, SDLK_SPACE);
		pump();
	}
	const uint32_t newest = korvane::win32::newestKeyChange();
	EXPECT_EQ(before + korvane::win32::KeyChangesKept + 8, newest);
	korvane::win32::KeyChange change;
	ASSERT_TRUE(korvane::win32::nextKeyChange(before, change));
	// With the oldest 8 dropped, asking for what follows the starting serial skips to the ninth
	// new change.
	EXPECT_EQ(newest - korvane::win32::KeyChangesKept + 1, change.serial);
	ASSERT_TRUE(korvane::win32::nextKeyChange(newest - 1, change));
	EXPECT_EQ(newest, change.serial);
	EXPECT_EQ(VK_SPACE, change.key);
	EXPECT_FALSE(change.down);
}

}
