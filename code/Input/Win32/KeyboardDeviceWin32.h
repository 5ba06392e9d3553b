#pragma once

#include "Input/IInputDevice.h"

namespace korvane::input
{

//! The keyboard through the window system; controls are virtual-key codes, read live.
class KeyboardDeviceWin32 : public IInputDevice
{
	KORVANE_RTTI_CLASS;

public:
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

	//! Set by the driver from the foreground test.
	void setConnected(bool connected) { m_connected = connected; }

private:
	bool m_connected = false;
};

}
