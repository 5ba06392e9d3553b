#include "Shared/Input/InputState.h"
#include "PlayerTestSupport.h"

namespace game::test
{
namespace
{

using Key = input::DefaultControlType;

//! An input system over a scripted keyboard, pad and mouse.
class Devices
{
public:
	Devices()
	{
		driver->devices.push_back(keyboard);
		driver->devices.push_back(pad);
		driver->devices.push_back(mouse);
		system->addDriver(driver);
	}

	void update(InputState* state)
	{
		system->update();
		state->update(system);
	}

	Ref<input::InputSystem> system = new input::InputSystem();
	Ref<ScriptedDriver> driver = new ScriptedDriver();
	Ref<ScriptedDevice> keyboard = new ScriptedDevice(input::CategoryKeyboard);
	Ref<ScriptedDevice> pad = new ScriptedDevice(input::CategoryJoystick);
	Ref<ScriptedDevice> mouse = new ScriptedDevice(input::CategoryMouse);
};

}

TEST(InputStateTest, KeysGiveEdgesOnceAndHoldInBetween)
{
	struct Row
	{
		float space;
		bool pressed;
		bool held;
		bool released;
	};
	// Pressed in the step it goes down, held while down, released in the step it comes up.
	const Row rows[] = {
		{ 0.0f, false, false, false },
		{ 1.0f, true, true, false },
		{ 1.0f, false, true, false },
		{ 1.0f, false, true, false },
		{ 0.0f, false, false, true },
		{ 0.0f, false, false, false },
		{ 1.0f, true, true, false },
	};
	Devices devices;
	Ref<InputState> state = new InputState();
	int32_t step = 0;
	for (const Row& row : rows)
	{
		devices.keyboard->set(Key::KeySPACE, row.space);
		devices.update(state);
		EXPECT_EQ(row.pressed, state->isPressed(15)) << step;
		EXPECT_EQ(row.held, state->isHeld(15)) << step;
		EXPECT_EQ(row.released, state->isReleased(15)) << step;
		EXPECT_EQ(row.space, state->getValue(15)) << step;
		// Space is the menu's confirm action as well.
		EXPECT_EQ(row.held, state->isHeld(13)) << step;
		++step;
	}
}

TEST(InputStateTest, KeyBindingsReachTheirActions)
{
	struct Binding
	{
		Key key;
		std::vector<int32_t> actions;
	};
	const Binding bindings[] = {
		{ Key::KeyUP, { 16, 28, 5 } },
		{ Key::KeyDOWN, { 17, 29, 6 } },
		{ Key::KeyLEFT, { 18, 26, 7 } },
		{ Key::KeyRIGHT, { 19, 27, 8 } },
		{ Key::KeyA, { 20, 11 } },
		{ Key::KeyD, { 21, 12 } },
		{ Key::KeyW, { 23, 25, 9 } },
		{ Key::KeyS, { 22, 24, 10 } },
		{ Key::KeyC, { 0 } },
		{ Key::KeyRETURN, { 1, 3 } },
		{ Key::KeyESCAPE, { 2, 4 } },
		{ Key::KeyF1, { 33 } },
		{ Key::KeyF2, { 34 } },
		{ Key::KeyF3, { 35 } },
		{ Key::KeyLSHIFT, { 31 } },
		{ Key::KeyRSHIFT, { 32 } },
	};
	for (const Binding& binding : bindings)
	{
		Devices devices;
		Ref<InputState> state = new InputState();
		devices.keyboard->set(binding.key, 1.0f);
		devices.update(state);
		for (int32_t action = 0; action < InputState::ActionCount; ++action)
		{
			const bool bound = std::find(binding.actions.begin(), binding.actions.end(), action) != binding.actions.end();
			EXPECT_EQ(bound, state->isHeld(action)) << "key " << int32_t(binding.key) << " action " << action;
		}
	}
}

TEST(InputStateTest, PadSticksCountFromHalfWayAndTakeTheirSide)
{
	struct Row
	{
		const char* name;
		Key control;
		float value;
		int32_t action;
		bool held;
	};
	const Row rows[] = {
		{ "stick up just short", Key::LeftStickY, 0.49f, 16, false },
		{ "stick up half way", Key::LeftStickY, 0.5f, 16, true },
		{ "stick down", Key::LeftStickY, -0.8f, 17, true },
		{ "stick down seen as up", Key::LeftStickY, -0.8f, 16, false },
		{ "stick left", Key::LeftStickX, -0.6f, 18, true },
		{ "stick right", Key::LeftStickX, 0.6f, 19, true },
		{ "right stick turns left", Key::RightStickX, -0.7f, 20, true },
		{ "right stick turns right", Key::RightStickX, 0.7f, 21, true },
		{ "right stick looks down", Key::RightStickY, -0.7f, 28, true },
		{ "right trigger", Key::RightTrigger, 1.0f, 22, true },
		{ "left trigger", Key::LeftTrigger, 1.0f, 23, true },
		{ "button 1 jumps", Key::Button1, 1.0f, 15, true },
		{ "button 2 views", Key::Button2, 1.0f, 0, true },
		{ "select pauses", Key::Select, 1.0f, 1, true },
		{ "menu up", Key::Up, 1.0f, 5, true },
		{ "menu stick down", Key::LeftStickY, -0.8f, 10, true },
	};
	for (const Row& row : rows)
	{
		Devices devices;
		Ref<InputState> state = new InputState();
		devices.pad->set(row.control, row.value);
		devices.update(state);
		EXPECT_EQ(row.held, state->isHeld(row.action)) << row.name;
		EXPECT_EQ(row.held, state->getAction(row.action).channels[InputState::ChPad].down) << row.name;
	}
}

TEST(InputStateTest, AStickSnappingToADiagonalMovesNowhere)
{
	Devices devices;
	Ref<InputState> state = new InputState();
	devices.pad->set(Key::LeftStickX, 0.8f);
	devices.pad->set(Key::LeftStickY, 0.8f);
	devices.update(state);
	for (int32_t action = 16; action <= 19; ++action)
	{
		EXPECT_FALSE(state->isHeld(action)) << action;
		EXPECT_EQ(0.0f, state->getValue(action)) << action;
	}

	// Reached over two steps the first direction stays down.
	Devices twoSteps;
	Ref<InputState> other = new InputState();
	twoSteps.pad->set(Key::LeftStickY, 0.8f);
	twoSteps.update(other);
	twoSteps.pad->set(Key::LeftStickX, 0.8f);
	twoSteps.update(other);
	EXPECT_TRUE(other->isHeld(16));
	EXPECT_FALSE(other->isPressed(16));
}

TEST(InputStateTest, APadAndAKeyboardAtOnce)
{
	Devices devices;
	Ref<InputState> state = new InputState();
	devices.pad->set(Key::Button1, 1.0f);
	devices.keyboard->set(Key::KeySPACE, 1.0f);
	devices.update(state);
	// Each press has the other channel down, so neither counts as a press of the action.
	EXPECT_FALSE(state->isPressed(15));
	EXPECT_TRUE(state->isHeld(15));

	// Letting go of one device is no release while the other still holds it.
	devices.pad->set(Key::Button1, 0.0f);
	devices.update(state);
	EXPECT_FALSE(state->isReleased(15));
	EXPECT_TRUE(state->isHeld(15));
	devices.keyboard->set(Key::KeySPACE, 0.0f);
	devices.update(state);
	EXPECT_TRUE(state->isReleased(15));

	// A press on one device while the other is up is a press.
	devices.pad->set(Key::Button1, 1.0f);
	devices.update(state);
	EXPECT_TRUE(state->isPressed(15));
}

TEST(InputStateTest, ResetWithLatchIgnoresAHeldKeyUntilReleased)
{
	for (bool latch : { true, false })
	{
		Devices devices;
		Ref<InputState> state = new InputState();
		devices.keyboard->set(Key::KeySPACE, 1.0f);
		devices.update(state);
		state->reset(latch);
		EXPECT_FALSE(state->isHeld(15));

		devices.update(state);
		EXPECT_EQ(!latch, state->isPressed(15)) << latch;
		EXPECT_EQ(latch ? 0.0f : 1.0f, state->getValue(15)) << latch;
		if (!latch)
			continue;

		devices.update(state);
		EXPECT_FALSE(state->isHeld(15));
		devices.keyboard->set(Key::KeySPACE, 0.0f);
		devices.update(state);
		devices.keyboard->set(Key::KeySPACE, 1.0f);
		devices.update(state);
		EXPECT_TRUE(state->isPressed(15));
	}
}

// A latch holds a key that was down when the state was reset, not one that was up: a press that
// comes after the reset, before the next reading, is a new press (a menu's next key).
TEST(InputStateTest, ResetWithLatchHoldsOnlyTheChannelsThatWereHeld)
{
	Devices devices;
	Ref<InputState> state = new InputState();
	devices.keyboard->set(Key::KeyRETURN, 1.0f);
	devices.update(state);
	state->reset(true);
	// Pressed after the reset: the arrow is a new press, Return still the old hold.
	devices.keyboard->set(Key::KeyDOWN, 1.0f);
	devices.update(state);
	EXPECT_TRUE(state->isPressed(6));
	EXPECT_FALSE(state->isHeld(3));

	// A second reset while Return is still held keeps it latched.
	state->reset(true);
	devices.update(state);
	EXPECT_FALSE(state->isHeld(3));
	EXPECT_FALSE(state->isPressed(6));
	devices.keyboard->set(Key::KeyRETURN, 0.0f);
	devices.update(state);
	devices.keyboard->set(Key::KeyRETURN, 1.0f);
	devices.update(state);
	EXPECT_TRUE(state->isPressed(3));
}

// An update that reads nothing keeps the levels as read last and reports no edge, so a press is
// told once, by the update that read it.
TEST(InputStateTest, AnIdleUpdateKeepsTheLevelsAndTellsNoEdge)
{
	Devices devices;
	Ref<InputState> state = new InputState();
	devices.keyboard->set(Key::KeyDOWN, 1.0f);
	devices.update(state);
	ASSERT_TRUE(state->isPressed(6));
	state->idle();
	EXPECT_FALSE(state->isPressed(6));
	EXPECT_TRUE(state->isHeld(6));
	EXPECT_EQ(1.0f, state->getValue(6));
	devices.keyboard->set(Key::KeyDOWN, 0.0f);
	devices.update(state);
	ASSERT_TRUE(state->isReleased(6));
	state->idle();
	EXPECT_FALSE(state->isReleased(6));
	EXPECT_FALSE(state->isHeld(6));
}

TEST(InputStateTest, LatchJumpAndClear)
{
	Devices devices;
	Ref<InputState> state = new InputState();
	devices.keyboard->set(Key::KeySPACE, 1.0f);
	devices.keyboard->set(Key::KeyUP, 1.0f);
	devices.update(state);
	state->latchJump();
	state->clear(16);
	EXPECT_FALSE(state->isHeld(15));
	EXPECT_FALSE(state->isHeld(16));

	devices.update(state);
	// The jump stays latched while Space is held; the cleared arrow is pressed again.
	EXPECT_FALSE(state->isHeld(15));
	EXPECT_TRUE(state->isPressed(16));
}

TEST(InputStateTest, ShiftTurnsTheArrowsIntoTurnAndCameraActions)
{
	Devices devices;
	Ref<InputState> state = new InputState();
	devices.keyboard->set(Key::KeyUP, 1.0f);
	devices.update(state);
	EXPECT_TRUE(state->isHeld(16));

	devices.keyboard->set(Key::KeyLSHIFT, 1.0f);
	devices.keyboard->set(Key::KeyLEFT, 1.0f);
	devices.update(state);
	EXPECT_TRUE(state->isHeld(20));
	EXPECT_TRUE(state->isHeld(23));
	EXPECT_FALSE(state->isHeld(18));
	EXPECT_FALSE(state->isHeld(26));
	// The arrow held before Shift keeps its channel as it was.
	EXPECT_TRUE(state->isHeld(16));
	EXPECT_TRUE(state->isHeld(28));

	devices.keyboard->set(Key::KeyLSHIFT, 0.0f);
	devices.keyboard->set(Key::KeyUP, 0.0f);
	devices.update(state);
	EXPECT_FALSE(state->isHeld(16));
	EXPECT_TRUE(state->isHeld(18));
	EXPECT_FALSE(state->isHeld(20));
}

TEST(InputStateTest, TheMouseTurnsOnlyWithTheRightButton)
{
	Devices devices;
	Ref<InputState> state = new InputState();
	// The cursor moved 10 pixels to the right since the start.
	devices.mouse->set(Key::AxisX, 10.0f);
	devices.update(state);
	const InputState::ChannelState& turn = state->getAction(21).channels[InputState::ChMouse];
	const InputState::ChannelState& view = state->getAction(27).channels[InputState::ChMouse];
	EXPECT_EQ(0.0f, turn.value);
	EXPECT_FLOAT_EQ(0.2f * 10.0f * 0.4f, view.value);
	EXPECT_TRUE(state->isHeld(27));

	devices.mouse->set(Key::Button2, 1.0f);
	devices.mouse->set(Key::AxisX, 20.0f);
	devices.update(state);
	EXPECT_TRUE(state->isHeld(30));
	// Smoothed: 0.8 of the value before (zeroed while the button was up), plus 0.2 of the change
	// since the last reading (10 more pixels, scaled by 1.2).
	EXPECT_FLOAT_EQ(0.8f * 0.0f + 0.2f * (24.0f - 12.0f), turn.value);
	EXPECT_FLOAT_EQ(0.8f * (0.2f * 4.0f) + 0.2f * (8.0f - 4.0f), view.value);
	EXPECT_FLOAT_EQ(0.0f, state->getAction(20).channels[InputState::ChMouse].value);

	devices.mouse->set(Key::Button1, 1.0f);
	devices.mouse->set(Key::Button3, 1.0f);
	devices.update(state);
	EXPECT_TRUE(state->isHeld(15));
	EXPECT_TRUE(state->isHeld(0));
}

TEST(InputStateTest, AMissingDeviceLeavesItsChannelsAsTheyWere)
{
	Devices devices;
	Ref<InputState> state = new InputState();
	devices.pad->set(Key::Button1, 1.0f);
	devices.update(state);
	EXPECT_TRUE(state->isPressed(15));

	devices.pad->connected = false;
	devices.pad->set(Key::Button1, 0.0f);
	devices.update(state);
	EXPECT_TRUE(state->isPressed(15));
	EXPECT_TRUE(state->isHeld(15));
}

}
