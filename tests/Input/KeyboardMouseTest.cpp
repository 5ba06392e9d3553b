/*
 * Runs the Win32 keyboard and mouse devices against a real window and simulated events. Each test
 * sends input through the window helper, calls the system's update, and then reads control values;
 * events alone change no reading. Keys are queued and let through one press an update, and only as
 * long as someone reads them, so the reads between updates are part of what is tested. The mouse
 * sums its movement in one of two modes, relative to the last position or to the centre of the
 * window.
 */
#include <utility>
#include <vector>
#include "Input/InputSystem.h"
#include "Input/Win32/InputDriverWin32.h"
#include "InputTestSupport.h"

namespace korvane::input::test
{
namespace
{

class KeyboardMouseTest : public testing::Test
{
protected:
	// Declared first so that it is destroyed last: the devices and the system go before the window
	// they work with.
	TestWindow window;
	Ref<InputSystem> system = new InputSystem();
	Ref<IInputDevice> keyboard;
	Ref<IInputDevice> mouse;

	void SetUp() override
	{
		system->addDriver(new InputDriverWin32());
		// The driver lists the keyboard at index 0 and the mouse at index 1, and the tests rely on
		// that order.
		keyboard = system->getDeviceByIndex(0);
		mouse = system->getDeviceByIndex(1);
		system->update();
	}

	void TearDown() override
	{
		// Undoes the style set by the centred mode test.
		SetWindowLongW(window.window, GWL_EXSTYLE, 0);
		// MouseButtons ends with two buttons down, so releases are sent for all three to keep them
		// out of the next test.
		for (Uint8 b : { SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE })
			window.button(b, false);
	}

	// Goes the way a game does: the default control type is turned into the device's control
	// number, and that number is read. Each call also counts as a read that lets queued keys move
	// on.
	float key(DefaultControlType type)
	{
		int32_t control = -1;
		EXPECT_TRUE(keyboard->getDefaultControl(type, control));
		return keyboard->getControlValue(control);
	}
};

TEST_F(KeyboardMouseTest, DevicesAndNames)
{
	ASSERT_EQ(system->getDeviceCountAll(), 2);
	EXPECT_EQ(keyboard->getName(), L"Standard Keyboard");
	EXPECT_EQ(keyboard->getCategory(), CategoryKeyboard);
	EXPECT_EQ(keyboard->getControlCount(), 167);
	EXPECT_EQ(mouse->getName(), L"Standard Mouse");
	EXPECT_EQ(mouse->getCategory(), CategoryMouse);
	EXPECT_EQ(mouse->getControlCount(), 5);
	EXPECT_EQ(mouse->getControlName(21), L"Mouse X axis");
	EXPECT_EQ(mouse->getControlName(20), L"");
	// A driver of its own is asked here; with two devices, index 2 is the first one out of range.
	Ref<InputDriverWin32> driver = new InputDriverWin32();
	EXPECT_EQ(driver->getDevice(2), nullptr);
	EXPECT_EQ(system->getDevice(CategoryKeyboard), keyboard);
	EXPECT_EQ(system->getDevice(CategoryMouse), mouse);
}

TEST_F(KeyboardMouseTest, KeyboardDefaultControls)
{
	// Pairs a default control type with the virtual-key code it must give: type 2 gives 83, the
	// code of the S key. A type with code 0 is still accepted, though no key is behind it.
	const struct
	{
		int32_t type;
		int32_t code;
	} table[] = {
		{ 0, 0 }, { 1, 87 }, { 2, 83 }, { 3, 65 }, { 4, 68 }, { 5, 13 }, { 6, 27 }, { 9, 0 }, { 17, 49 }, { 20, 52 }, { 21, 0 },
		{ 23, 27 }, { 33, 48 }, { 36, 8 }, { 51, 162 }, { 64, 160 }, { 76, 161 }, { 78, 164 }, { 80, 20 }, { 90, 121 },
		{ 104, 96 }, { 105, 110 }, { 106, 226 }, { 108, 123 }, { 111, 126 }, { 112, 21 }, { 113, 0 }, { 114, 28 },
		{ 123, 25 }, { 128, 0 }, { 129, 163 }, { 138, 111 }, { 140, 165 }, { 141, 19 }, { 143, 38 }, { 149, 34 },
		{ 154, 93 }, { 155, 0 }, { 156, 95 }, { 166, 0 },
		// Symbol keys on the US layout: - = [ ] ; ' ` \ , . /
		{ 34, 0xBD }, { 35, 0xBB }, { 48, 0xDB }, { 49, 0xDD }, { 61, 0xBA }, { 62, 0xDE }, { 63, 0xC0 }, { 65, 0xDC },
		{ 73, 0xBC }, { 74, 0xBE }, { 75, 0xBF },
	};
	for (const auto& row : table)
	{
		int32_t control = -1;
		EXPECT_TRUE(keyboard->getDefaultControl(DefaultControlType(row.type), control)) << row.type;
		EXPECT_EQ(control, row.code) << row.type;
	}
	int32_t control = 0;
	// Valid types run from 0 to 166, matching the 167 controls; the values just outside are
	// refused.
	EXPECT_FALSE(keyboard->getDefaultControl(DefaultControlType(167), control));
	EXPECT_FALSE(keyboard->getDefaultControl(DefaultControlType(-1), control));
}

TEST_F(KeyboardMouseTest, KeysAreSampledByTheUpdateWhileInTheForeground)
{
	EXPECT_EQ(key(DefaultControlType::Up), 0.0f);
	window.key(SDLK_w, true);
	window.key(SDLK_MINUS, true);
	window.key(SDLK_LSHIFT, true);
	// Until the next update the keys read as they were.
	EXPECT_EQ(key(DefaultControlType::Up), 0.0f);
	// Three presses are queued by now. This update lets through W alone, the next one minus, and
	// the third the left shift.
	system->update();
	EXPECT_EQ(key(DefaultControlType::Up), 1.0f);
	EXPECT_EQ(key(DefaultControlType::KeyW), 1.0f);
	EXPECT_EQ(key(DefaultControlType::Down), 0.0f);
	// Control 0 never reads as held.
	EXPECT_EQ(key(DefaultControlType::LeftStickPush), 0.0f);
	// One press an update: the next ones follow.
	system->update();
	EXPECT_EQ(key(DefaultControlType::KeyMINUS), 1.0f);
	system->update();
	EXPECT_EQ(key(DefaultControlType::KeyLSHIFT), 1.0f);
	// The general shift code reads as held while only the left shift is down.
	EXPECT_EQ(keyboard->getControlValue(VK_SHIFT), 1.0f);
	EXPECT_EQ(keyboard->getControlValue(VK_CONTROL), 0.0f);

	// In the background every key reads 0; the keys follow the window layer meanwhile.
	window.focus(false);
	system->update();
	EXPECT_FALSE(keyboard->isConnected());
	EXPECT_EQ(key(DefaultControlType::Up), 0.0f);
	EXPECT_EQ(system->getDevice(CategoryKeyboard), nullptr);
	window.key(SDLK_MINUS, false);
	window.key(SDLK_LSHIFT, false);
	system->update();

	window.focus(true);
	system->update();
	// W was never released, so it reads as held again once the focus is back, while the two keys
	// released in the background read 0.
	EXPECT_EQ(key(DefaultControlType::Up), 1.0f);
	EXPECT_EQ(key(DefaultControlType::KeyMINUS), 0.0f);
	EXPECT_EQ(keyboard->getControlValue(VK_SHIFT), 0.0f);
	window.key(SDLK_w, false);
	system->update();
	EXPECT_EQ(key(DefaultControlType::Up), 0.0f);
}

// Taps that all arrive before an update, as on a machine too busy to update between them, are
// read one change of a key and one press an update, in the order they came: Down, Down, Return
// stays that, not Return with the first Down.
TEST_F(KeyboardMouseTest, TapsBetweenTwoUpdatesAreReadOneByOneInTheirOrder)
{
	// Queues six changes, a press and a release for each tap, before any update runs.
	for (const SDL_Keycode code : { SDLK_DOWN, SDLK_DOWN, SDLK_RETURN })
	{
		window.key(code, true);
		window.key(code, false);
	}
	std::vector<std::pair<float, float>> reads;
	for (int32_t i = 0; i < 6; ++i)
	{
		system->update();
		reads.emplace_back(key(DefaultControlType::KeyDOWN), key(DefaultControlType::KeyRETURN));
	}
	// Update 1 presses Down, 2 releases it, 3 presses it again. Update 4 releases Down and presses
	// Return together, since these are different keys and only one of them is a press. Update 5
	// releases Return, and 6 finds nothing left.
	const std::vector<std::pair<float, float>> expected = { { 1.0f, 0.0f }, { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, 1.0f }, { 0.0f, 0.0f },
		{ 0.0f, 0.0f } };
	EXPECT_EQ(expected, reads);
}

// Keys taken by an update wait for a reader: updates that no one reads after (a screen that is
// being left) let nothing further through, and the next reader gets every tap.
TEST_F(KeyboardMouseTest, KeysWaitForTheirReader)
{
	window.key(SDLK_ESCAPE, true);
	window.key(SDLK_ESCAPE, false);
	window.key(SDLK_ESCAPE, true);
	window.key(SDLK_ESCAPE, false);
	// With no read in between, these five updates let only the first press through.
	for (int32_t i = 0; i < 5; ++i)
		system->update();
	std::vector<float> reads;
	for (int32_t i = 0; i < 5; ++i)
	{
		// Reading comes before the update here, so the first value is the press that has been
		// waiting. The other three changes follow one by one, and the last 0 shows that nothing is
		// left over.
		reads.push_back(key(DefaultControlType::KeyESCAPE));
		system->update();
	}
	EXPECT_EQ(std::vector<float>({ 1.0f, 0.0f, 1.0f, 0.0f, 0.0f }), reads);
}

TEST_F(KeyboardMouseTest, MouseButtons)
{
	int32_t control = 0;
	EXPECT_FALSE(mouse->getDefaultControl(DefaultControlType::Button4, control));
	EXPECT_EQ(control, 0);
	// For the mouse the control number equals the type: 17, 18 and 19 are the left, right and
	// middle buttons, 21 and 22 the axes.
	for (int32_t type : { 17, 18, 19, 21, 22 })
	{
		EXPECT_TRUE(mouse->getDefaultControl(DefaultControlType(type), control));
		EXPECT_EQ(control, type);
	}
	window.button(SDL_BUTTON_LEFT, true);
	window.button(SDL_BUTTON_MIDDLE, true);
	// Both buttons show after this single update, unlike keys, which come one press at a time.
	system->update();
	EXPECT_EQ(mouse->getControlValue(17), 1.0f);
	EXPECT_EQ(mouse->getControlValue(18), 0.0f);
	EXPECT_EQ(mouse->getControlValue(19), 1.0f);
	window.button(SDL_BUTTON_LEFT, false);
	window.button(SDL_BUTTON_RIGHT, true);
	system->update();
	EXPECT_EQ(mouse->getControlValue(17), 0.0f);
	EXPECT_EQ(mouse->getControlValue(18), 1.0f);
}

TEST_F(KeyboardMouseTest, FreeModeAccumulatesMovementFromTheFirstRead)
{
	window.move(40, 30);
	// After a reset the next update only takes the position as its starting point, so the move to
	// 40, 30 adds nothing.
	mouse->resetState();
	system->update();
	EXPECT_EQ(mouse->getControlValue(21), 0.0f);
	EXPECT_EQ(mouse->getControlValue(22), 0.0f);
	window.move(50, 25);
	system->update();
	// From 40, 30 to 50, 25 is +10 and -5. The next move to 47, 45 adds -3 and +20, which makes
	// the totals 7 and 15.
	EXPECT_EQ(mouse->getControlValue(21), 10.0f);
	EXPECT_EQ(mouse->getControlValue(22), -5.0f);
	window.move(47, 45);
	system->update();
	EXPECT_EQ(mouse->getControlValue(21), 7.0f);
	EXPECT_EQ(mouse->getControlValue(22), 15.0f);

	// In the background the mouse is reset on every update.
	window.focus(false);
	system->update();
	EXPECT_FALSE(mouse->isConnected());
	EXPECT_EQ(mouse->getControlValue(21), 0.0f);
	window.focus(true);
	system->update();
	// The reset has also dropped the old starting point: the cursor is still at 47, 45, yet the
	// first update in the foreground adds nothing.
	EXPECT_EQ(mouse->getControlValue(21), 0.0f);
	EXPECT_EQ(mouse->getControlValue(22), 0.0f);
}

TEST_F(KeyboardMouseTest, CentredModeAddsOffsetFromCentreAndRecentres)
{
	// An odd client width: centre x is 101 / 2 = 50.
	SetWindowPos(window.window, nullptr, 0, 0, 101, 80, SWP_NOMOVE | SWP_NOZORDER);
	RECT client = {};
	// The offsets below hold only for a client area of exactly 101 by 80, so any other size stops
	// the test.
	ASSERT_TRUE(GetClientRect(window.window, &client));
	ASSERT_EQ(client.right, 101);
	ASSERT_EQ(client.bottom, 80);
	// This style sets the test apart from the free mode one: movement is now measured from the
	// centre.
	SetWindowLongW(window.window, GWL_EXSTYLE, LONG(WS_EX_TOPMOST));
	mouse->resetState();

	window.move(60, 37);
	system->update();
	// The centre is 50, 40, so the cursor at 60, 37 adds +10 and -3, and the update then puts it
	// back in the centre.
	EXPECT_EQ(mouse->getControlValue(21), 10.0f);
	EXPECT_EQ(mouse->getControlValue(22), -3.0f);
	POINT cursor = {};
	GetCursorPos(&cursor);
	ScreenToClient(window.window, &cursor);
	EXPECT_EQ(cursor.x, 50);
	EXPECT_EQ(cursor.y, 40);

	window.pump();
	window.move(45, 41);
	system->update();
	// From the centre again, 45, 41 adds -5 and +1: 10 becomes 5 and -3 becomes -2. Without
	// recentring, the earlier offset would be counted twice.
	EXPECT_EQ(mouse->getControlValue(21), 5.0f);
	EXPECT_EQ(mouse->getControlValue(22), -2.0f);
	// Without movement nothing is added.
	window.pump();
	system->update();
	EXPECT_EQ(mouse->getControlValue(21), 5.0f);
}

}
}
