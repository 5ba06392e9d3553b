#include "Core/Misc/String.h"
#include "Input/Win32/Foreground.h"
#include "Input/Xi/InputDeviceXi.h"
#include "Platform/Input/XInput.h"

namespace korvane::input
{
namespace
{

constexpr float DeadZone = 0.2f;

float thumb(int16_t value)
{
	const float v = float(value) * (1.0f / 32767.0f);
	return (v >= -DeadZone && v <= DeadZone) ? 0.0f : v;
}

WORD motorSpeed(float strength)
{
	const float v = strength * 65535.0f;
	if (!(v > 0.0f))
		return 0;
	if (v >= 65535.0f)
		return 65535;
	return WORD(v);
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.input.InputDeviceXi", InputDeviceXi, IInputDevice)

InputDeviceXi::InputDeviceXi(uint32_t padIndex)
	: m_padIndex(padIndex)
{
	readState();
}

std::wstring InputDeviceXi::getName() const
{
	return L"Xbox360 joypad " + core::toString(int32_t(m_padIndex));
}

InputCategory InputDeviceXi::getCategory() const
{
	return CategoryJoystick;
}

bool InputDeviceXi::isConnected() const
{
	return m_connected;
}

int32_t InputDeviceXi::getControlCount()
{
	return 0;
}

std::wstring InputDeviceXi::getControlName(int32_t control)
{
	return std::wstring();
}

bool InputDeviceXi::isControlAnalogue(int32_t control) const
{
	return control < 0;
}

float InputDeviceXi::getControlValue(int32_t control)
{
	if (control >= 1)
		return (m_state.buttons & control) == control ? 1.0f : 0.0f;
	switch (control)
	{
	case -1: return thumb(m_state.thumbLX);
	case -2: return thumb(m_state.thumbLY);
	case -3: return thumb(m_state.thumbRX);
	case -4: return thumb(m_state.thumbRY);
	case -5: return float(m_state.leftTrigger) * (1.0f / 255.0f);
	case -6: return float(m_state.rightTrigger) * (1.0f / 255.0f);
	default: return 0.0f;
	}
}

bool InputDeviceXi::getDefaultControl(DefaultControlType controlType, int32_t& control) const
{
	static const int32_t controls[] = {
		0,
		XINPUT_GAMEPAD_DPAD_UP, XINPUT_GAMEPAD_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_RIGHT,
		XINPUT_GAMEPAD_START, XINPUT_GAMEPAD_BACK,
		-1, -2, XINPUT_GAMEPAD_LEFT_THUMB,
		-3, -4, XINPUT_GAMEPAD_RIGHT_THUMB,
		-5, -6, XINPUT_GAMEPAD_LEFT_SHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER,
		XINPUT_GAMEPAD_A, XINPUT_GAMEPAD_B, XINPUT_GAMEPAD_X, XINPUT_GAMEPAD_Y,
	};
	const int32_t type = int32_t(controlType);
	if (type < 1 || type >= int32_t(sizeof(controls) / sizeof(controls[0])))
		return false;
	control = controls[type];
	return true;
}

void InputDeviceXi::resetState()
{
}

void InputDeviceXi::readState()
{
	if (m_retryCountdown > 0)
	{
		--m_retryCountdown;
		return;
	}
	if (isApplicationForeground())
	{
		XINPUT_STATE state = {};
		m_connected = XInputGetState(m_padIndex, &state) == ERROR_SUCCESS;
		if (m_connected)
		{
			m_state.packetNumber = state.dwPacketNumber;
			m_state.buttons = state.Gamepad.wButtons;
			m_state.leftTrigger = state.Gamepad.bLeftTrigger;
			m_state.rightTrigger = state.Gamepad.bRightTrigger;
			m_state.thumbLX = state.Gamepad.sThumbLX;
			m_state.thumbLY = state.Gamepad.sThumbLY;
			m_state.thumbRX = state.Gamepad.sThumbRX;
			m_state.thumbRY = state.Gamepad.sThumbRY;
		}
	}
	else
		m_connected = false;
	if (!m_connected)
		m_retryCountdown = 15;
}

bool InputDeviceXi::supportRumble() const
{
	return true;
}

void InputDeviceXi::setRumble(const RumbleValue& rumble)
{
	XINPUT_VIBRATION vibration = { motorSpeed(rumble.lowFrequencyRumble), motorSpeed(rumble.highFrequencyRumble) };
	XInputSetState(m_padIndex, &vibration);
}

}
