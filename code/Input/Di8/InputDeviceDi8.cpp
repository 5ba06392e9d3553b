/*
 * Wraps a DirectInput device and turns its raw state into control values. The constructor learns
 * the device type, picks the matching data format and buffer size, then tries to acquire the
 * device. After that readState refreshes the buffer and getControlValue only decodes it, so values
 * are as old as the last readState. Both share the acquired flag: while it is false, controls read
 * 0 and the next readState tries to acquire again.
 */
#include <cstring>
#include "Input/Di8/InputDeviceDi8.h"
#include "Platform/Input/DirectInput8.h"

namespace korvane::input
{
namespace
{

constexpr float DeadZone = 0.2f;

InputCategory categoryOf(uint32_t deviceType)
{
	// The low byte holds the main type; the bytes above it carry the subtype and flags.
	switch (deviceType & 0xFF)
	{
	case 0x12:
	case 0x18:
		return CategoryMouse;
	case 0x13:
		return CategoryKeyboard;
	case 0x14:
	case 0x15:
	case 0x16:
	case 0x17:
		return CategoryJoystick;
	default:
		return CategoryOther;
	}
}

// Centres the raw value on 32767 and scales it. With a scale of 1/32767, raw 0 gives -1, 40000
// gives about 0.22, and 36000 gives about 0.1, which the dead zone turns into 0. Values outside
// the zone are not stretched, so the result jumps from 0 to just over 0.2.
float axis(LONG raw, float scale)
{
	const float v = float(raw - 32767) * scale;
	return (v >= -DeadZone && v <= DeadZone) ? 0.0f : v;
}

// Hat angles in hundredths of a degree, both ends included; a centred hat matches nothing.
float hat(DWORD pov, DWORD from, DWORD to)
{
	// Only the low word is compared, since some drivers report a centred hat as 65535 rather than
	// all 32 bits set.
	if ((pov & 0xFFFF) == 0xFFFF)
		return 0.0f;
	if (from <= to)
		return (pov >= from && pov <= to) ? 1.0f : 0.0f;
	// A range that passes north wraps around. For 31500 to 4500, 35000 matches the first test and
	// 1000 the second. At exactly 4500, Up and Right are both pressed.
	return (pov >= from || pov <= to) ? 1.0f : 0.0f;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.input.InputDeviceDi8", InputDeviceDi8, IInputDevice)

InputDeviceDi8::InputDeviceDi8(IDirectInputDevice8W* device)
	: m_device(device)
{
	// The device holds its own reference, returned in the destructor, so the driver can release
	// the one it created.
	m_device->AddRef();
	DIDEVICEINSTANCEW info = {};
	info.dwSize = sizeof(info);
	if (SUCCEEDED(m_device->GetDeviceInfo(&info)))
	{
		info.tszInstanceName[259] = 0;
		m_instanceName = info.tszInstanceName;
		m_deviceType = info.dwDevType;
	}
	// If the device info could not be read, the type is still 0 and falls to the default: no
	// format and an empty buffer. The format has to be set before Acquire, and each buffer size
	// must match its format, because readState passes that size to GetDeviceState.
	switch (getCategory())
	{
	case CategoryKeyboard:
		m_device->SetDataFormat(&c_dfDIKeyboard);
		m_state.resize(256);
		break;
	case CategoryMouse:
		m_device->SetDataFormat(&c_dfDIMouse);
		m_state.resize(16);
		break;
	case CategoryJoystick:
		m_device->SetDataFormat(&c_dfDIJoystick2);
		m_state.resize(sizeof(DIJOYSTATE2));
		break;
	default:
		break;
	}
	m_acquired = SUCCEEDED(m_device->Acquire());
}

InputDeviceDi8::~InputDeviceDi8()
{
	m_device->Release();
}

std::wstring InputDeviceDi8::getName() const
{
	return m_instanceName;
}

InputCategory InputDeviceDi8::getCategory() const
{
	return categoryOf(m_deviceType);
}

bool InputDeviceDi8::isConnected() const
{
	return m_acquired;
}

int32_t InputDeviceDi8::getControlCount()
{
	return 0;
}

std::wstring InputDeviceDi8::getControlName(int32_t control)
{
	return std::wstring();
}

bool InputDeviceDi8::isControlAnalogue(int32_t control) const
{
	return false;
}

float InputDeviceDi8::getControlValue(int32_t control)
{
	// The buffer size tells a joystick from the other categories.
	if (!m_acquired || m_state.size() != sizeof(DIJOYSTATE2))
		return 0.0f;
	DIJOYSTATE2 state;
	std::memcpy(&state, m_state.data(), sizeof(state));
	// A pressed button has the high bit of its byte set.
	auto button = [&](int index) { return (state.rgbButtons[index] & 0x80) ? 1.0f : 0.0f; };
	switch (DefaultControlType(control))
	{
	case DefaultControlType::Up: return hat(state.rgdwPOV[0], 31500, 4500);
	case DefaultControlType::Down: return hat(state.rgdwPOV[0], 13500, 22500);
	case DefaultControlType::Left: return hat(state.rgdwPOV[0], 22500, 31500);
	case DefaultControlType::Right: return hat(state.rgdwPOV[0], 4500, 13500);
	case DefaultControlType::Select: return button(9);
	case DefaultControlType::Cancel: return button(8);
	case DefaultControlType::LeftStickX: return axis(state.lX, 1.0f / 32767.0f);
	// Up is positive on the left stick only.
	case DefaultControlType::LeftStickY: return axis(state.lY, -1.0f / 32767.0f);
	case DefaultControlType::RightStickX: return axis(state.lZ, 1.0f / 32767.0f);
	case DefaultControlType::RightStickY: return axis(state.lRz, 1.0f / 32767.0f);
	case DefaultControlType::LeftTrigger: return button(6);
	case DefaultControlType::RightTrigger: return button(7);
	case DefaultControlType::LeftShoulder: return button(4);
	case DefaultControlType::RightShoulder: return button(5);
	case DefaultControlType::Button1: return button(1);
	case DefaultControlType::Button2: return button(2);
	case DefaultControlType::Button3: return button(0);
	case DefaultControlType::Button4: return button(3);
	default: return 0.0f;
	}
}

bool InputDeviceDi8::getDefaultControl(DefaultControlType controlType, int32_t& control) const
{
	control = int32_t(controlType);
	return true;
}

void InputDeviceDi8::resetState()
{
}

void InputDeviceDi8::readState()
{
	if (!m_acquired)
	{
		m_acquired = SUCCEEDED(m_device->Acquire());
		if (!m_acquired)
			return;
	}
	HRESULT hr = m_device->Poll();
	if (FAILED(hr))
	{
		// Polling fails once the device is lost, for example when the window leaves the
		// foreground, so it is acquired again before reading. On failure the old bytes stay in the
		// buffer, but the cleared flag hides them.
		m_acquired = SUCCEEDED(m_device->Acquire());
		if (!m_acquired)
			return;
	}
	if (!m_state.empty())
		m_acquired = SUCCEEDED(m_device->GetDeviceState(DWORD(m_state.size()), m_state.data()));
}

bool InputDeviceDi8::supportRumble() const
{
	return false;
}

void InputDeviceDi8::setRumble(const RumbleValue& rumble)
{
}

}
