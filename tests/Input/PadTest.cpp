/*
 * Tests the XInput driver with virtual SDL pads, from button and stick readings to the rumble that
 * goes back. The driver offers four pads whether or not hardware is present, so the tests look at
 * the connection and not at the count. A pad found missing is not polled again for a while, which
 * is why most tests attach a virtual pad and then call settle() before relying on it. Rumble is
 * checked through the calls that the virtual pad logs.
 */
#include "Input/InputSystem.h"
#include "Input/Rumble/RumbleEffect.h"
#include "Input/Rumble/RumbleEffectPlayer.h"
#include "Input/Xi/InputDriverXi.h"
#include "InputTestSupport.h"

namespace korvane::input::test
{
namespace
{

class PadTest : public testing::Test
{
protected:
	TestWindow window;
	Ref<InputSystem> system = new InputSystem();

	void SetUp() override { system->addDriver(new InputDriverXi()); }

	// Finds a pad by index whether or not it is connected, which a lookup by category would not
	// do.
	Ref<IInputDevice> pad(int index) { return system->getDeviceByIndex(index); }

	float value(IInputDevice* device, DefaultControlType type)
	{
		int32_t control = 0;
		EXPECT_TRUE(device->getDefaultControl(type, control));
		return device->getControlValue(control);
	}

	//! Runs updates until the pads poll again after a miss (at most 16).
	void settle()
	{
		for (int i = 0; i < 16; ++i)
			system->update();
	}
};

TEST_F(PadTest, NoPadLeavesFourUnconnectedPads)
{
	settle();
	ASSERT_EQ(system->getDeviceCountAll(), 4);
	EXPECT_EQ(system->getDeviceCount(CategoryJoystick), 4);
	EXPECT_EQ(system->getDevice(CategoryJoystick), nullptr);
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_FALSE(pad(i)->isConnected());
		EXPECT_EQ(pad(i)->getCategory(), CategoryJoystick);
		EXPECT_TRUE(pad(i)->supportRumble());
	}
	// Names count from 0, like the indices, so this is the third pad.
	EXPECT_EQ(pad(2)->getName(), L"Xbox360 joypad 2");
}

TEST_F(PadTest, VirtualPadReadsThroughDefaultControls)
{
	VirtualJoystick virtualPad(true);
	settle();
	Ref<IInputDevice> device = system->getDevice(CategoryJoystick);
	ASSERT_TRUE(device);
	EXPECT_EQ(device, pad(0));

	virtualPad.button(SDL_CONTROLLER_BUTTON_A, true);
	virtualPad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
	virtualPad.button(SDL_CONTROLLER_BUTTON_START, true);
	virtualPad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
	// Brackets the dead zone of 0.2: 6553 / 32767 is just below it and reads 0, while 6554 / 32767
	// is just above it and is kept. The reading is not stretched to start from 0 at the edge, so
	// it comes out as about 0.20002.
	virtualPad.axis(SDL_CONTROLLER_AXIS_LEFTX, 6553);
	virtualPad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 6554);
	// SDL's Y grows downward: -6554 is up by 6554 on XInput.
	virtualPad.axis(SDL_CONTROLLER_AXIS_LEFTY, -6554);
	// The lowest SDL value is full up, and it must read as 1 and not go beyond.
	virtualPad.axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
	// A virtual pad's trigger axes span the full range; SDL maps them to 0..32767.
	virtualPad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
	virtualPad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
	system->update();

	EXPECT_EQ(value(device, DefaultControlType::Button1), 1.0f);
	EXPECT_EQ(value(device, DefaultControlType::Button2), 0.0f);
	EXPECT_EQ(value(device, DefaultControlType::Up), 1.0f);
	EXPECT_EQ(value(device, DefaultControlType::Down), 0.0f);
	// The pad's Start button answers to the control named Select.
	EXPECT_EQ(value(device, DefaultControlType::Select), 1.0f);
	EXPECT_EQ(value(device, DefaultControlType::RightShoulder), 1.0f);
	EXPECT_EQ(value(device, DefaultControlType::LeftStickX), 0.0f);
	EXPECT_NEAR(value(device, DefaultControlType::RightStickX), 6554.0 / 32767.0, 1e-6);
	EXPECT_GT(value(device, DefaultControlType::RightStickX), 0.2f);
	EXPECT_NEAR(value(device, DefaultControlType::LeftStickY), 6554.0 / 32767.0, 1e-6);
	EXPECT_NEAR(value(device, DefaultControlType::RightStickY), 1.0, 1e-6);
	EXPECT_EQ(value(device, DefaultControlType::LeftTrigger), 1.0f);
	EXPECT_EQ(value(device, DefaultControlType::RightTrigger), 0.0f);
	EXPECT_FALSE(pad(1)->isConnected());
}

TEST_F(PadTest, DefaultControlTable)
{
	// Buttons map to a single bit, as type 5 gives 16, and analogue controls to negative numbers,
	// as type 7 gives -1. The sign alone tells the two kinds apart, which the loop checks through
	// isControlAnalogue.
	const struct
	{
		int32_t type;
		int32_t control;
	} table[] = {
		{ 1, 1 }, { 2, 2 }, { 3, 4 }, { 4, 8 }, { 5, 16 }, { 6, 32 }, { 7, -1 }, { 8, -2 }, { 9, 64 }, { 10, -3 },
		{ 11, -4 }, { 12, 128 }, { 13, -5 }, { 14, -6 }, { 15, 256 }, { 16, 512 }, { 17, 4096 }, { 18, 8192 },
		{ 19, 16384 }, { 20, 32768 },
	};
	for (const auto& row : table)
	{
		int32_t control = 0;
		EXPECT_TRUE(pad(0)->getDefaultControl(DefaultControlType(row.type), control)) << row.type;
		EXPECT_EQ(control, row.control) << row.type;
		EXPECT_EQ(pad(0)->isControlAnalogue(control), row.control < 0);
	}
	// Types that a pad has no control for are refused, type 0 among them.
	for (int32_t type : { 0, 21, 22, 23, 100, 166 })
	{
		int32_t control = 0;
		EXPECT_FALSE(pad(0)->getDefaultControl(DefaultControlType(type), control)) << type;
	}
}

TEST_F(PadTest, UnpluggedPadIsPolledEverySixteenthUpdateAndKeepsItsValues)
{
	// Held by pointer so that the test can unplug the pad halfway by destroying it.
	auto virtualPad = std::make_unique<VirtualJoystick>(true);
	settle();
	ASSERT_TRUE(pad(0)->isConnected());
	virtualPad->button(SDL_CONTROLLER_BUTTON_B, true);
	system->update();
	EXPECT_EQ(value(pad(0), DefaultControlType::Button2), 1.0f);

	virtualPad.reset();
	// This update polls the pad, finds it gone and starts the wait; the button held at that moment
	// goes on reading 1.
	system->update();
	EXPECT_FALSE(pad(0)->isConnected());
	EXPECT_EQ(value(pad(0), DefaultControlType::Button2), 1.0f);

	// Plugged in again at once: the next 15 updates do not poll, the 16th does.
	VirtualJoystick again(true);
	// Updates 1 to 15 must not notice the new pad. Polling a missing pad on every update would
	// fail here at i = 0.
	for (int i = 0; i < 15; ++i)
	{
		system->update();
		EXPECT_FALSE(pad(0)->isConnected()) << i;
	}
	system->update();
	EXPECT_TRUE(pad(0)->isConnected());
	// The successful poll replaces the kept value: on the new pad the button is up.
	EXPECT_EQ(value(pad(0), DefaultControlType::Button2), 0.0f);
}

TEST_F(PadTest, PadsAreNotReadInTheBackground)
{
	VirtualJoystick virtualPad(true);
	settle();
	ASSERT_TRUE(pad(0)->isConnected());
	window.focus(false);
	// The pad is still attached; losing the focus alone makes it read as unconnected.
	system->update();
	EXPECT_FALSE(pad(0)->isConnected());
	EXPECT_EQ(system->getDevice(CategoryJoystick), nullptr);
	window.focus(true);
	// Coming back may take as many updates as finding a new pad, so a single one is not relied on.
	settle();
	EXPECT_TRUE(pad(0)->isConnected());
}

TEST_F(PadTest, SetRumbleScalesTruncatesAndClamps)
{
	VirtualJoystick virtualPad(true);
	settle();
	ASSERT_TRUE(pad(0)->isConnected());
	// Values are limited to 0 to 1 first: 1.5 gives 65535 and -0.1 gives 0. In the next call 0.5 *
	// 65535 = 32767.5 and 0.25 * 65535 = 16383.75 lose their fractions.
	pad(0)->setRumble({ 1.5f, -0.1f });
	pad(0)->setRumble({ 0.5f, 0.25f });
	pad(0)->setRumble({ 0.0f, 0.0f });
	const std::vector<std::pair<Uint16, Uint16>> expected = { { 65535, 0 }, { 32767, 16383 }, { 0, 0 } };
	EXPECT_EQ(virtualPad.rumble.calls, expected);
	// A pad slot without a pad answers and nothing happens.
	pad(3)->setRumble({ 1.0f, 1.0f });
}

TEST_F(PadTest, RumbleStaysOnAcrossUpdates)
{
	VirtualJoystick virtualPad(true);
	settle();
	pad(0)->setRumble({ 1.0f, 1.0f });
	for (int i = 0; i < 5; ++i)
		system->update();
	ASSERT_FALSE(virtualPad.rumble.calls.empty());
	// Only the last call is compared, so sending the same strength again would be allowed, but a
	// stop would not.
	EXPECT_EQ(virtualPad.rumble.calls.back(), std::make_pair(Uint16(65535), Uint16(65535)));
}

TEST_F(PadTest, RumbleEffectCurveReachesThePad)
{
	VirtualJoystick virtualPad(true);
	settle();
	// Each key is a time followed by its low and high strength: a rise to the peak at 0.5 and a
	// fall back to zero at 1.0.
	Ref<RumbleEffect> effect = new RumbleEffect({ { 0.0f, { 0.0f, 0.0f } }, { 0.5f, { 1.0f, 0.5f } }, { 1.0f, { 0.0f, 0.0f } } });
	Ref<RumbleEffectPlayer> player = new RumbleEffectPlayer();
	player->play(effect, pad(0));
	// Elapsed 0, 0.25, 0.5, 0.75, 1.0, then past the end.
	for (int i = 0; i < 6; ++i)
		player->update(0.25f);
	// Low: 0, 0.5625, 1, 0.5625, 0 times 65535 truncated; high is half the low curve.
	const std::vector<std::pair<Uint16, Uint16>> expected = {
		{ 36863, 18431 }, { 65535, 32767 }, { 36863, 18431 }, { 0, 0 },
	};
	EXPECT_EQ(virtualPad.rumble.calls, expected);
}

}
}
