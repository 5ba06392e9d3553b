#pragma once

#include "Input/IInputDevice.h"

namespace korvane::win32
{
struct KeyChange;
}

namespace korvane::input
{

/*! The keyboard through the window system; controls are virtual-key codes. The keys are sampled
 * once per input update, as the pads and the mouse are: each readState takes the window layer's key
 * changes in the order they came, up to the first that would hide one before it (a second change of
 * a key, or a second press), and only once the keys it took last have been read. So a tap shorter
 * than an update is one press, two taps stay two, presses reach their reader in the order they were
 * made, and keys that no one reads (a screen that is being left) wait for the next reader.
 */
class KeyboardDeviceWin32 : public IInputDevice
{
	KORVANE_RTTI_CLASS;

public:
	std::wstring getName() const override;

	InputCategory getCategory() const override;

	KeyboardDeviceWin32();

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
	bool m_down[256] = {};
	//! The serial of the last key change taken.
	uint32_t m_taken = 0;
	//! The changes taken last have not been read yet.
	bool m_unread = false;

	//! Takes the next change; changes lost before it (the layer keeps only the newest) let every key up first.
	void take(const win32::KeyChange& change);
};

}
