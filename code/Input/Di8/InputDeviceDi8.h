#pragma once

#include <vector>
#include "Input/IInputDevice.h"

struct IDirectInputDevice8W;

namespace korvane::input
{

/*! One DirectInput 8 device. A joystick's control number is the default control type itself,
 * read from the extended joystick state: hat 0 for the directions, the X, Y, Z and Z-rotation
 * axes for the sticks, buttons for the rest. Keyboards, mice and other devices are built only
 * to learn their category.
 */
class InputDeviceDi8 : public IInputDevice
{
	KORVANE_RTTI_CLASS;

public:
	explicit InputDeviceDi8(IDirectInputDevice8W* device);

	~InputDeviceDi8() override;

	std::wstring getName() const override;

	InputCategory getCategory() const override;

	bool isConnected() const override;

	int32_t getControlCount() override;

	std::wstring getControlName(int32_t control) override;

	bool isControlAnalogue(int32_t control) const override;

	float getControlValue(int32_t control) override;

	bool getDefaultControl(DefaultControlType controlType, int32_t& control) const override;

	void resetState() override;

	void readState() override;

	bool supportRumble() const override;

	void setRumble(const RumbleValue& rumble) override;

private:
	IDirectInputDevice8W* m_device;
	std::wstring m_instanceName;
	uint32_t m_deviceType = 0;
	std::vector<uint8_t> m_state;
	bool m_acquired = false;
};

}
