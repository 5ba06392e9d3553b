#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::input
{
class IInputDevice;
class InputSystem;
}

namespace game
{

/*! The 36 game actions, read once per step from the first connected pad, mouse and keyboard.
 * Each action keeps one channel per device family (pad, keyboard, mouse), so that each family
 * has its own press and release edges and a press on one device does not cancel a hold on
 * another. A channel counts as held from 0.5 up.
 */
class InputState : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr int32_t ActionCount = 36;

	//! Channels of an action.
	enum Channel : int32_t
	{
		ChPad = 0,
		ChKeyboard = 1,
		ChMouse = 2
	};

	struct ChannelState
	{
		float value = 0.0f;
		bool down = false;
		bool released = false;
		bool pressed = false;
		//! While set the channel reads 0 until its input drops below 0.5.
		bool latch = false;
		float raw = 0.0f;
		float previous = 0.0f;
	};

	struct Action
	{
		//! The fourth channel is reserved: never written or read.
		ChannelState channels[4];
	};

	//! Reads the devices; true.
	bool update(korvane::input::InputSystem* inputSystem);

	/*! An update that reads no device, so that the keys wait there for a later one: the values stay
	 * as read last, and nothing is pressed or released.
	 */
	void idle();

	/*! Zeroes channels 0 to 2 of every action. With `latch`, a channel held at the last reading (or
	 * still latched) is latched: it reads 0 until its input has dropped below 0.5. A channel that was
	 * up is not: a press that comes before the next reading is a new press, not the old hold.
	 */
	void reset(bool latch);

	//! Some channel became pressed while the other two are not down.
	bool isPressed(int32_t action) const;

	//! Some channel became released while the other two are not down.
	bool isReleased(int32_t action) const;

	bool isHeld(int32_t action) const;

	//! The largest value of channels 0 to 2.
	float getValue(int32_t action) const;

	//! Zeroes channels 0 to 2 of the action, latches unchanged.
	void clear(int32_t action);

	//! Ignores a held jump input until it is released.
	void latchJump();

	const Action& getAction(int32_t action) const { return m_actions[action]; }

private:
	Action m_actions[ActionCount];
	bool m_groupGameEnabled = true;
	bool m_groupMenuEnabled = true;

	//! One channel from one reading; side 1 takes the negative side of the control.
	static void updateChannel(ChannelState& channel, bool smooth, int32_t side, float x);

	static void clearChannel(ChannelState& channel);

	/*! Updates the channel from the device's control of that default type; a control the device
	 * lacks leaves the channel as it is.
	 */
	void bind(korvane::input::IInputDevice* device, int32_t controlType, int32_t action, int32_t channel, int32_t side, bool smooth = false, float scale = 1.0f);

	void updatePad(korvane::input::IInputDevice* pad);

	void updateMouse(korvane::input::IInputDevice* mouse);

	void updateKeyboard(korvane::input::IInputDevice* keyboard);
};

}
