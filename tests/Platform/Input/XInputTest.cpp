#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <memory>
#include "Platform/Input/XInput.h"

namespace
{

// A virtual game controller; SDL's game controller subsystem stays up while it lives.
class Pad
{
public:
	SDL_Joystick* joystick = nullptr;
	SDL_JoystickID id = -1;
	std::vector<std::pair<Uint16, Uint16>> rumble;

	Pad()
	{
		SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
		EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0);
		SDL_VirtualJoystickDesc desc = {};
		desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
		desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
		desc.naxes = SDL_CONTROLLER_AXIS_MAX;
		desc.nbuttons = 15;
		desc.name = "Layer pad";
		desc.userdata = this;
		desc.Rumble = [](void* user, Uint16 low, Uint16 high) {
			static_cast<Pad*>(user)->rumble.emplace_back(low, high);
			return 0;
		};
		const int index = SDL_JoystickAttachVirtualEx(&desc);
		EXPECT_GE(index, 0);
		id = SDL_JoystickGetDeviceInstanceID(index);
		joystick = SDL_JoystickOpen(index);
	}

	~Pad()
	{
		SDL_JoystickClose(joystick);
		for (int i = 0; i < SDL_NumJoysticks(); ++i)
			if (SDL_JoystickGetDeviceInstanceID(i) == id)
				SDL_JoystickDetachVirtual(i);
		SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
	}
};

XINPUT_STATE read(DWORD index, DWORD expected = ERROR_SUCCESS)
{
	XINPUT_STATE state = {};
	EXPECT_EQ(XInputGetState(index, &state), expected);
	return state;
}

TEST(XInputTest, EmptySlotsAnswerNotConnected)
{
	XINPUT_STATE state;
	XINPUT_VIBRATION vibration = { 100, 200 };
	for (DWORD i = 0; i < 5; ++i)
	{
		EXPECT_EQ(XInputGetState(i, &state), ERROR_DEVICE_NOT_CONNECTED);
		EXPECT_EQ(XInputSetState(i, &vibration), ERROR_DEVICE_NOT_CONNECTED);
	}
	EXPECT_EQ(XInputGetState(0, nullptr), ERROR_DEVICE_NOT_CONNECTED);
}

TEST(XInputTest, AxesFlipAndTriggersScale)
{
	Pad pad;
	const struct
	{
		Sint16 sdlY;
		SHORT thumbY;
	} thumbs[] = { { 0, 0 }, { 100, -100 }, { -6554, 6554 }, { 32767, -32767 }, { -32768, 32767 } };
	for (const auto& row : thumbs)
	{
		SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_LEFTY, row.sdlY);
		SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_RIGHTY, row.sdlY);
		XINPUT_STATE state = read(0);
		EXPECT_EQ(state.Gamepad.sThumbLY, row.thumbY) << row.sdlY;
		EXPECT_EQ(state.Gamepad.sThumbRY, row.thumbY) << row.sdlY;
	}
	// A virtual pad's trigger axis spans the full range, which SDL maps onto 0..32767.
	SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
	SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
	SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
	XINPUT_STATE state = read(0);
	EXPECT_EQ(state.Gamepad.bLeftTrigger, 255);
	EXPECT_EQ(state.Gamepad.bRightTrigger, 0);
	EXPECT_EQ(state.Gamepad.sThumbLX, -32768);
}

TEST(XInputTest, ButtonBitsAndPacketNumber)
{
	Pad pad;
	const DWORD first = read(0).dwPacketNumber;
	EXPECT_EQ(read(0).dwPacketNumber, first);
	SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_Y, SDL_PRESSED);
	SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_BACK, SDL_PRESSED);
	SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_PRESSED);
	XINPUT_STATE state = read(0);
	EXPECT_EQ(state.Gamepad.wButtons, XINPUT_GAMEPAD_Y | XINPUT_GAMEPAD_BACK | XINPUT_GAMEPAD_DPAD_RIGHT);
	EXPECT_NE(state.dwPacketNumber, first);
}

TEST(XInputTest, SlotsStayWithTheirPadsAndFreedSlotsAreReused)
{
	// Each pad holds a different button so a slot shows which pad it reads.
	auto a = std::make_unique<Pad>();
	Pad b;
	SDL_JoystickSetVirtualButton(a->joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
	SDL_JoystickSetVirtualButton(b.joystick, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
	EXPECT_EQ(read(0).Gamepad.wButtons, XINPUT_GAMEPAD_A);
	EXPECT_EQ(read(1).Gamepad.wButtons, XINPUT_GAMEPAD_B);
	read(2, ERROR_DEVICE_NOT_CONNECTED);
	a.reset();
	read(0, ERROR_DEVICE_NOT_CONNECTED);
	EXPECT_EQ(read(1).Gamepad.wButtons, XINPUT_GAMEPAD_B);
	Pad c;
	SDL_JoystickSetVirtualButton(c.joystick, SDL_CONTROLLER_BUTTON_X, SDL_PRESSED);
	EXPECT_EQ(read(0).Gamepad.wButtons, XINPUT_GAMEPAD_X);
	EXPECT_EQ(read(1).Gamepad.wButtons, XINPUT_GAMEPAD_B);
	read(2, ERROR_DEVICE_NOT_CONNECTED);
}

TEST(XInputTest, VibrationReachesThePadOnceAndPersists)
{
	Pad pad;
	XINPUT_VIBRATION vibration = { 40000, 1000 };
	EXPECT_EQ(XInputSetState(0, &vibration), ERROR_SUCCESS);
	for (int i = 0; i < 3; ++i)
		read(0);
	vibration = { 0, 0 };
	EXPECT_EQ(XInputSetState(0, &vibration), ERROR_SUCCESS);
	const std::vector<std::pair<Uint16, Uint16>> expected = { { 40000, 1000 }, { 0, 0 } };
	EXPECT_EQ(pad.rumble, expected);
}

}
