#pragma once

#include "Core/RefArray.h"
#include "Input/IInputDriver.h"

namespace korvane::input
{

class KeyboardDeviceWin32;
class MouseDeviceWin32;

//! One keyboard and one mouse, connected while the active window belongs to this process.
class InputDriverWin32 : public IInputDriver
{
	KORVANE_RTTI_CLASS;

public:
	InputDriverWin32();

	~InputDriverWin32() override;

	int32_t getDeviceCount() override;

	//! Null for an index outside the two devices.
	Ref<IInputDevice> getDevice(int32_t index) override;

	int32_t updateDevices() override;

private:
	Ref<KeyboardDeviceWin32> m_keyboard;
	Ref<MouseDeviceWin32> m_mouse;
	RefArray<IInputDevice> m_devices;
};

}
