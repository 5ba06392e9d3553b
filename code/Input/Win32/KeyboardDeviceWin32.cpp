#include "Input/Win32/KeyboardDeviceWin32.h"
#include <algorithm>
#include "Platform/Win32/Win32Input.h"

namespace korvane::input
{
namespace
{

// Virtual-key code per default control type; 0 is no key. The symbol keys are those of
// the US layout, and AT, COLON and UNDERLINE those of the Japanese layout.
const uint8_t c_virtualKeys[DefaultControlTypeCount] = {
	// 0 to 22: None, directions W S A D, Enter, Escape, sticks and triggers, digits 1 to 4, axes.
	0, 87, 83, 65, 68, 13, 27, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 49, 50, 51, 52, 0, 0,
	// 23 to 33: ESCAPE, 1 to 9, 0.
	27, 49, 50, 51, 52, 53, 54, 55, 56, 57, 48,
	// 34 to 51: MINUS EQUALS BACK TAB Q W E R T Y U I O P LBRACKET RBRACKET RETURN LCONTROL.
	0xBD, 0xBB, 8, 9, 81, 87, 69, 82, 84, 89, 85, 73, 79, 80, 0xDB, 0xDD, 13, 162,
	// 52 to 65: A S D F G H J K L SEMICOLON APOSTROPHE GRAVE LSHIFT BACKSLASH.
	65, 83, 68, 70, 71, 72, 74, 75, 76, 0xBA, 0xDE, 0xC0, 160, 0xDC,
	// 66 to 80: Z X C V B N M COMMA PERIOD SLASH RSHIFT MULTIPLY LMENU SPACE CAPITAL.
	90, 88, 67, 86, 66, 78, 77, 0xBC, 0xBE, 0xBF, 161, 106, 164, 32, 20,
	// 81 to 90: F1 to F10.
	112, 113, 114, 115, 116, 117, 118, 119, 120, 121,
	// 91 to 105: NUMLOCK SCROLL NUMPAD7 8 9 SUBTRACT NUMPAD4 5 6 ADD NUMPAD1 2 3 NUMPAD0 DECIMAL.
	144, 145, 103, 104, 105, 109, 100, 101, 102, 107, 97, 98, 99, 96, 110,
	// 106 to 118: OEM_102 F11 F12 F13 F14 F15 KANA ABNT_C1 CONVERT NOCONVERT YEN ABNT_C2 NUMPADEQUALS.
	226, 122, 123, 124, 125, 126, 21, 0, 28, 0, 0, 0, 0,
	// 119 to 129: PREVTRACK AT COLON UNDERLINE KANJI STOP AX UNLABELED NEXTTRACK NUMPADENTER RCONTROL.
	0, 0xC0, 0xBA, 0xE2, 25, 0, 0, 0, 0, 0, 163,
	// 130 to 141: MUTE CALCULATOR PLAYPAUSE MEDIASTOP VOLUMEDOWN VOLUMEUP WEBHOME NUMPADCOMMA DIVIDE SYSRQ RMENU PAUSE.
	0, 0, 0, 0, 0, 0, 0, 0, 111, 0, 165, 19,
	// 142 to 154: HOME UP PRIOR LEFT RIGHT END DOWN NEXT INSERT DELETE LWIN RWIN APPS.
	36, 38, 33, 37, 39, 35, 40, 34, 45, 46, 91, 92, 93,
	// 155 to 166: POWER SLEEP WAKE and the web and media keys.
	0, 95, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.input.KeyboardDeviceWin32", KeyboardDeviceWin32, IInputDevice)

// Keys pressed before the device was made are not its own.
KeyboardDeviceWin32::KeyboardDeviceWin32()
	: m_taken(win32::newestKeyChange())
{
}

std::wstring KeyboardDeviceWin32::getName() const
{
	return L"Standard Keyboard";
}

InputCategory KeyboardDeviceWin32::getCategory() const
{
	return CategoryKeyboard;
}

bool KeyboardDeviceWin32::isConnected() const
{
	return m_connected;
}

int32_t KeyboardDeviceWin32::getControlCount()
{
	return DefaultControlTypeCount;
}

std::wstring KeyboardDeviceWin32::getControlName(int32_t control)
{
	return std::wstring();
}

bool KeyboardDeviceWin32::isControlAnalogue(int32_t control) const
{
	return false;
}

float KeyboardDeviceWin32::getControlValue(int32_t control)
{
	if (!m_connected)
		return 0.0f;
	m_unread = false;
	if (control <= 0 || control >= 256)
		return 0.0f;
	// The keys on either side stand for the generic Shift, Control and Alt.
	bool down = m_down[control];
	if (control == VK_SHIFT)
		down = m_down[VK_LSHIFT] || m_down[VK_RSHIFT];
	else if (control == VK_CONTROL)
		down = m_down[VK_LCONTROL] || m_down[VK_RCONTROL];
	else if (control == VK_MENU)
		down = m_down[VK_LMENU] || m_down[VK_RMENU];
	return down ? 1.0f : 0.0f;
}

bool KeyboardDeviceWin32::getDefaultControl(DefaultControlType controlType, int32_t& control) const
{
	const int32_t type = int32_t(controlType);
	if (type < 0 || type >= DefaultControlTypeCount)
		return false;
	control = c_virtualKeys[type];
	return true;
}

void KeyboardDeviceWin32::resetState()
{
}

void KeyboardDeviceWin32::readState()
{
	win32::KeyChange change;
	// In the background no one reads the keys: they follow the window layer, all at once.
	if (!m_connected)
	{
		while (win32::nextKeyChange(m_taken, change))
			take(change);
		m_unread = false;
		return;
	}
	if (m_unread)
		return;
	bool changed[256] = {};
	bool pressed = false;
	while (win32::nextKeyChange(m_taken, change))
	{
		if (changed[change.key] || (change.down && pressed))
			break;
		take(change);
		changed[change.key] = true;
		pressed = pressed || change.down;
		m_unread = true;
	}
}

void KeyboardDeviceWin32::take(const win32::KeyChange& change)
{
	if (change.serial != m_taken + 1)
		std::fill(std::begin(m_down), std::end(m_down), false);
	m_down[change.key] = change.down;
	m_taken = change.serial;
}

bool KeyboardDeviceWin32::supportRumble() const
{
	return false;
}

void KeyboardDeviceWin32::setRumble(const RumbleValue& rumble)
{
}

}
