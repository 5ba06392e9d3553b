#pragma once

#include <cstdint>
#include "Input/IInputDevice.h"

struct HWND__;

namespace korvane::input
{

/*! The mouse through the window system. Controls are numbered like the default types: 17 to 19
 * the left, right and middle buttons, 21 and 22 the axes. The axes are running sums of cursor
 * movement in pixels since the last reset. With a topmost window the cursor is put back at
 * the client centre after every read (centred mode); otherwise it moves freely.
 */
class MouseDeviceWin32 : public IInputDevice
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
	void setConnected(bool connected, HWND__* window);

private:
	bool m_connected = false;
	HWND__* m_window = nullptr;
	int32_t m_lastX = 0;
	int32_t m_lastY = 0;
	bool m_haveLast = false;
	float m_axisX = 0.0f;
	float m_axisY = 0.0f;
	float m_left = 0.0f;
	float m_right = 0.0f;
	float m_middle = 0.0f;
};

}
