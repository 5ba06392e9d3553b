#pragma once

#include "Core/RefArray.h"
#include "Input/IInputDriver.h"

namespace korvane::input
{

class InputDeviceXi;

//! The four XInput pad slots, present whether or not a pad is plugged in.
class InputDriverXi : public IInputDriver
{
	KORVANE_RTTI_CLASS;

public:
	InputDriverXi();

	~InputDriverXi() override;

	int32_t getDeviceCount() override;

	Ref<IInputDevice> getDevice(int32_t index) override;

	int32_t updateDevices() override;

private:
	RefArray<InputDeviceXi> m_devices;
};

}
