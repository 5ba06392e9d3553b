/*
 * Turns the readings of pad, mouse and keyboard into values and press or release edges per action.
 * update fetches the devices and gives each to its own method, which walks binding tables and
 * calls bind; bind reads one control and updateChannel derives the channel's new state from it and
 * from the previous one. Since edges come from comparing two readings, update should run once per
 * step. The queries then combine the three channels of an action, and action numbers are used as
 * indices without a range test.
 */
#include <algorithm>
#include "Input/IInputDevice.h"
#include "Input/InputSystem.h"
#include "Shared/Input/InputState.h"

namespace game
{

using namespace korvane;
using input::DefaultControlType;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.InputState", InputState, Object)

namespace
{

// The side of a control that a binding listens to. Negative flips the sign, and values below 0 are
// cut to 0, so one axis can feed two opposite actions: a stick at -0.7 gives 0.7 to the Negative
// action and 0 to the Positive one.
constexpr int32_t Positive = 0;
constexpr int32_t Negative = 1;

// An action may be bound only once per device and step. A second binding would overwrite the first
// one's value and take it as the previous reading, which spoils the edges.
struct Binding
{
	DefaultControlType control;
	int32_t action;
	int32_t side;
};

// Pad bindings read after the diagonal test, then the menu group.
const Binding c_padGame[] = {
	{ DefaultControlType::RightStickX, 20, Negative },
	{ DefaultControlType::RightStickX, 21, Positive },
	{ DefaultControlType::RightTrigger, 22, Positive },
	{ DefaultControlType::LeftTrigger, 23, Positive },
	{ DefaultControlType::RightStickX, 26, Negative },
	{ DefaultControlType::RightStickX, 27, Positive },
	{ DefaultControlType::RightStickY, 28, Negative },
	{ DefaultControlType::RightStickY, 29, Positive },
	{ DefaultControlType::RightShoulder, 25, Positive },
	{ DefaultControlType::LeftShoulder, 24, Positive },
	{ DefaultControlType::Button1, 15, Positive },
	{ DefaultControlType::Button2, 0, Positive },
	{ DefaultControlType::Select, 1, Positive },
	{ DefaultControlType::Cancel, 2, Positive },
};

// Some of these controls are in the game table too. With both groups enabled, one press of Select
// raises actions 1 and 3 in the same step.
const Binding c_padMenu[] = {
	{ DefaultControlType::Select, 3, Positive },
	{ DefaultControlType::Cancel, 4, Positive },
	{ DefaultControlType::Up, 5, Positive },
	{ DefaultControlType::Down, 6, Positive },
	{ DefaultControlType::Left, 7, Positive },
	{ DefaultControlType::Right, 8, Positive },
	{ DefaultControlType::LeftStickY, 9, Positive },
	{ DefaultControlType::LeftStickY, 10, Negative },
	{ DefaultControlType::LeftStickX, 11, Negative },
	{ DefaultControlType::LeftStickX, 12, Positive },
	{ DefaultControlType::Button1, 13, Positive },
	{ DefaultControlType::Button2, 14, Positive },
};

// Keys need no side: they are bound as Positive.
struct Key
{
	DefaultControlType control;
	int32_t action;
};

// With Shift held the arrows turn the ball and drive the camera instead of moving it.
const Key c_keysShifted[] = {
	{ DefaultControlType::KeyUP, 23 },
	{ DefaultControlType::KeyDOWN, 22 },
	{ DefaultControlType::KeyLEFT, 20 },
	{ DefaultControlType::KeyRIGHT, 21 },
};

// Without Shift an arrow feeds two actions at once, for instance KeyUP both 16 and 28, while the
// letters take over the actions that the arrows have with Shift.
const Key c_keysUnshifted[] = {
	{ DefaultControlType::KeyUP, 16 },
	{ DefaultControlType::KeyDOWN, 17 },
	{ DefaultControlType::KeyLEFT, 18 },
	{ DefaultControlType::KeyRIGHT, 19 },
	{ DefaultControlType::KeyLEFT, 26 },
	{ DefaultControlType::KeyRIGHT, 27 },
	{ DefaultControlType::KeyUP, 28 },
	{ DefaultControlType::KeyDOWN, 29 },
	{ DefaultControlType::KeyA, 20 },
	{ DefaultControlType::KeyD, 21 },
	{ DefaultControlType::KeyW, 23 },
	{ DefaultControlType::KeyS, 22 },
};

// Read whether Shift is held or not. KeyW and KeyS therefore act twice without Shift: KeyW gives
// 23 from the table above and 25 from here.
const Key c_keysAlways[] = {
	{ DefaultControlType::KeyW, 25 },
	{ DefaultControlType::KeyS, 24 },
	{ DefaultControlType::KeyF1, 33 },
	{ DefaultControlType::KeyF2, 34 },
	{ DefaultControlType::KeyF3, 35 },
	{ DefaultControlType::KeySPACE, 15 },
	{ DefaultControlType::KeyRETURN, 1 },
	{ DefaultControlType::KeyESCAPE, 2 },
};

const Key c_keysMenu[] = {
	{ DefaultControlType::KeyRETURN, 3 },
	{ DefaultControlType::KeyESCAPE, 4 },
	{ DefaultControlType::KeyUP, 5 },
	{ DefaultControlType::KeyDOWN, 6 },
	{ DefaultControlType::KeyLEFT, 7 },
	{ DefaultControlType::KeyRIGHT, 8 },
	{ DefaultControlType::KeyW, 9 },
	{ DefaultControlType::KeyS, 10 },
	{ DefaultControlType::KeyA, 11 },
	{ DefaultControlType::KeyD, 12 },
	{ DefaultControlType::KeySPACE, 13 },
};

}

bool InputState::update(input::InputSystem* inputSystem)
{
	if (!inputSystem)
		return true;
	// Each device family writes its own channel, so the order of these three blocks does not
	// affect the result.
	if (Ref<input::IInputDevice> pad = inputSystem->getDevice(input::CategoryJoystick))
		updatePad(pad);
	if (Ref<input::IInputDevice> mouse = inputSystem->getDevice(input::CategoryMouse))
		updateMouse(mouse);
	if (Ref<input::IInputDevice> keyboard = inputSystem->getDevice(input::CategoryKeyboard))
		updateKeyboard(keyboard);
	return true;
}

void InputState::idle()
{
	for (Action& action : m_actions)
	{
		for (int32_t i = 0; i < 3; ++i)
		{
			action.channels[i].pressed = false;
			action.channels[i].released = false;
		}
	}
}

void InputState::reset(bool latch)
{
	for (Action& action : m_actions)
	{
		for (int32_t i = 0; i < 3; ++i)
		{
			ChannelState& channel = action.channels[i];
			// Must be read before clearChannel, which wipes the down flag. clearChannel leaves the
			// latch alone, so it is set anew afterwards; without the latch argument an old latch
			// is dropped here.
			const bool held = channel.down || channel.latch;
			clearChannel(channel);
			channel.latch = latch && held;
		}
	}
}

bool InputState::isPressed(int32_t action) const
{
	const ChannelState* channels = m_actions[action].channels;
	for (int32_t i = 0; i < 3; ++i)
	{
		// The two remainders name the other two channels: for i = 1 they are 2 and 0. Pressing
		// Space while the pad's jump button is down is therefore no new press.
		if (channels[i].pressed && !channels[(i + 1) % 3].down && !channels[(i + 2) % 3].down)
			return true;
	}
	return false;
}

bool InputState::isReleased(int32_t action) const
{
	const ChannelState* channels = m_actions[action].channels;
	for (int32_t i = 0; i < 3; ++i)
	{
		// Letting go on one device is no release while another still holds the action; the release
		// is reported when the last one lets go.
		if (channels[i].released && !channels[(i + 1) % 3].down && !channels[(i + 2) % 3].down)
			return true;
	}
	return false;
}

bool InputState::isHeld(int32_t action) const
{
	const ChannelState* channels = m_actions[action].channels;
	return channels[0].down || channels[1].down || channels[2].down;
}

float InputState::getValue(int32_t action) const
{
	const ChannelState* channels = m_actions[action].channels;
	// Values are limited only from below, so a fast mouse movement can give more than 1.
	return std::max(channels[0].value, std::max(channels[1].value, channels[2].value));
}

void InputState::clear(int32_t action)
{
	for (int32_t i = 0; i < 3; ++i)
		clearChannel(m_actions[action].channels[i]);
}

// Unlike reset, this sets the latch even when the input is up. The next reading below 0.5 then
// removes it again.
void InputState::latchJump()
{
	for (int32_t i = 0; i < 3; ++i)
	{
		clearChannel(m_actions[15].channels[i]);
		m_actions[15].channels[i].latch = true;
	}
}

// Without smoothing, the readings 0.3, 0.7, 0.6, 0.2 give a press at 0.7, a plain hold at 0.6 and
// a release at 0.2.
void InputState::updateChannel(ChannelState& channel, bool smooth, int32_t side, float x)
{
	const bool wasDown = channel.down;
	channel.previous = channel.value;
	// Smoothing works on the change since the last reading, not on the reading itself: from rest,
	// a jump of x from 0 to 10 gives 2.0, and an unchanged x then lets it decay to 1.6, 1.28 and
	// so on.
	if (smooth)
		channel.value = side == Positive ? 0.8f * channel.value + 0.2f * (x - channel.raw) : 0.8f * channel.value - 0.2f * (x - channel.raw);
	else
		channel.value = side == Positive ? x : -x;
	// Stored only now, because the smoothing above still needs the last raw reading.
	channel.raw = x;
	channel.value = std::max(channel.value, 0.0f);
	channel.down = false;
	channel.released = false;
	channel.pressed = false;
	// A latched channel reports neither press nor release. Its value is stored as 0, so the first
	// real press after the latch has gone finds a previous value below 0.5 and counts as new.
	if (channel.latch)
	{
		if (channel.value < 0.5f)
			channel.latch = false;
		else
			channel.value = 0.0f;
	}
	else if (channel.value >= 0.5f)
	{
		channel.down = true;
		channel.pressed = channel.previous < 0.5f;
	}
	else if (wasDown)
		channel.released = true;
}

void InputState::clearChannel(ChannelState& channel)
{
	channel.value = 0.0f;
	channel.raw = 0.0f;
	channel.previous = 0.0f;
	channel.down = false;
	channel.released = false;
	channel.pressed = false;
}

// The scale is applied before smoothing and before the 0.5 threshold, so it also decides how much
// movement counts as held. The device must not be null.
void InputState::bind(input::IInputDevice* device, int32_t controlType, int32_t action, int32_t channel, int32_t side, bool smooth, float scale)
{
	int32_t control = 0;
	if (!device->getDefaultControl(DefaultControlType(controlType), control))
		return;
	updateChannel(m_actions[action].channels[channel], smooth, side, device->getControlValue(control) * scale);
}

void InputState::updatePad(input::IInputDevice* pad)
{
	if (m_groupGameEnabled)
	{
		bind(pad, int32_t(DefaultControlType::LeftStickY), 16, ChPad, Positive);
		bind(pad, int32_t(DefaultControlType::LeftStickY), 17, ChPad, Negative);
		bind(pad, int32_t(DefaultControlType::LeftStickX), 18, ChPad, Negative);
		bind(pad, int32_t(DefaultControlType::LeftStickX), 19, ChPad, Positive);

		// A stick that snaps to a diagonal in one step moves nowhere.
		int32_t pressed = 0;
		// Counts fresh presses only. A stick that reaches up in one step and right in the next
		// gives one press each time and passes. When both come together, clearing also zeroes the
		// stored values, so the next reading sees two fresh presses again and the stick stays
		// without effect while it is held there.
		for (int32_t action = 16; action <= 19; ++action)
			pressed += m_actions[action].channels[ChPad].pressed ? 1 : 0;
		if (pressed > 1)
		{
			for (int32_t action = 16; action <= 19; ++action)
				clearChannel(m_actions[action].channels[ChPad]);
		}

		for (const Binding& binding : c_padGame)
			bind(pad, int32_t(binding.control), binding.action, ChPad, binding.side);
	}
	if (m_groupMenuEnabled)
	{
		for (const Binding& binding : c_padMenu)
			bind(pad, int32_t(binding.control), binding.action, ChPad, binding.side);
	}
}

void InputState::updateMouse(input::IInputDevice* mouse)
{
	if (!m_groupGameEnabled)
		return;
	// One movement gets different weights: 5 units along X from rest give 0.2 * 5 * 1.2 = 1.2 for
	// 20 or 21, but only 0.4 for 26 or 27, which is below the held threshold.
	bind(mouse, int32_t(DefaultControlType::AxisX), 20, ChMouse, Negative, true, 1.2f);
	bind(mouse, int32_t(DefaultControlType::AxisX), 21, ChMouse, Positive, true, 1.2f);
	bind(mouse, int32_t(DefaultControlType::AxisX), 26, ChMouse, Negative, true, 0.4f);
	bind(mouse, int32_t(DefaultControlType::AxisX), 27, ChMouse, Positive, true, 0.4f);
	bind(mouse, int32_t(DefaultControlType::AxisY), 28, ChMouse, Negative, true, 0.2f);
	bind(mouse, int32_t(DefaultControlType::AxisY), 29, ChMouse, Positive, true, 0.2f);
	bind(mouse, int32_t(DefaultControlType::Button1), 15, ChMouse, Positive);
	bind(mouse, int32_t(DefaultControlType::Button3), 0, ChMouse, Positive);
	bind(mouse, int32_t(DefaultControlType::Button2), 30, ChMouse, Positive);

	// The mouse turns the ball's heading only while the right button is held.
	if (!m_actions[30].channels[ChMouse].down)
	{
		// Only the value is zeroed. The raw reading stays, so once the button goes down the next
		// difference covers a single step and not the whole way moved before.
		m_actions[20].channels[ChMouse].value = 0.0f;
		m_actions[21].channels[ChMouse].value = 0.0f;
	}
}

void InputState::updateKeyboard(input::IInputDevice* keyboard)
{
	auto bindKeys = [&](const Key* keys, size_t count) {
		for (size_t i = 0; i < count; ++i)
			bind(keyboard, int32_t(keys[i].control), keys[i].action, ChKeyboard, Positive);
	};

	if (m_groupGameEnabled)
	{
		// Both Shift keys are read first, since the choice of table below uses their state from
		// this same step.
		bind(keyboard, int32_t(DefaultControlType::KeyLSHIFT), 31, ChKeyboard, Positive);
		bind(keyboard, int32_t(DefaultControlType::KeyRSHIFT), 32, ChKeyboard, Positive);
		bind(keyboard, int32_t(DefaultControlType::KeyC), 0, ChKeyboard, Positive);
		if (m_actions[31].channels[ChKeyboard].down || m_actions[32].channels[ChKeyboard].down)
			bindKeys(c_keysShifted, std::size(c_keysShifted));
		else
			bindKeys(c_keysUnshifted, std::size(c_keysUnshifted));
		bindKeys(c_keysAlways, std::size(c_keysAlways));
	}
	if (m_groupMenuEnabled)
		bindKeys(c_keysMenu, std::size(c_keysMenu));
}

}
