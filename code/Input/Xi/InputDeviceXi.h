#pragma once

#include <cstdint>
#include "Input/IInputDevice.h"

namespace korvane::input
{

/*! One XInput pad slot. Positive controls are XInput button masks; -1 to -4 the thumb axes
 * (left X, left Y, right X, right Y), -5 and -6 the left and right triggers. A pad that does
 * not answer, or any pad while the application is in the background, is polled again only
 * after 15 skipped updates; values stay those of the last successful read.
 */
class InputDeviceXi : public IInputDevice
{
	KORVANE_RTTI_CLASS;

public:
	explicit InputDeviceXi(uint32_t padIndex);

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
	struct PadState
	{
		uint32_t packetNumber = 0;
		uint16_t buttons = 0;
		uint8_t leftTrigger = 0;
		uint8_t rightTrigger = 0;
		int16_t thumbLX = 0;
		int16_t thumbLY = 0;
		int16_t thumbRX = 0;
		int16_t thumbRY = 0;
	};

	uint32_t m_padIndex;
	PadState m_state;
	bool m_connected = false;
	int32_t m_retryCountdown = 0;
};

}
