#pragma once

#include "Core/RefArray.h"
#include "Input/IInputDriver.h"

struct HWND__;
struct IDirectInput8W;

namespace korvane::input
{

class InputDeviceDi8;

//! The joysticks DirectInput 8 reports at creation; devices attached later are not seen.
class InputDriverDi8 : public IInputDriver
{
	KORVANE_RTTI_CLASS;

public:
	InputDriverDi8();

	~InputDriverDi8() override;

	//! Finds the application's window and enumerates the devices; false, with an error line, on failure.
	bool create();

	int32_t getDeviceCount() override;

	Ref<IInputDevice> getDevice(int32_t index) override;

	int32_t updateDevices() override;

private:
	HWND__* m_window = nullptr;
	int32_t m_categoryMask = 0;
	RefArray<InputDeviceDi8> m_devices;
	IDirectInput8W* m_directInput = nullptr;

	void addDevice(const void* instance);
};

}
