/*
 * Fake input devices and a fake driver, with no hardware behind them, for exercising the input
 * system alone. A test fills the driver's public list, adds the driver to a system, and then
 * changes the public fields between calls. The counters and the rumble record show afterwards
 * which calls arrived.
 */
#pragma once

#include <vector>
#include "Core/RefArray.h"
#include "Input/IInputDevice.h"
#include "Input/IInputDriver.h"

namespace korvane::input::test
{

//! A device whose category and connection a test sets; counts reads and records rumble.
class FakeDevice : public IInputDevice
{
public:
	InputCategory category;
	bool connected;
	int reads = 0;
	std::vector<RumbleValue> rumble;

	FakeDevice(InputCategory category, bool connected) : category(category), connected(connected) {}

	std::wstring getName() const override { return L"Fake"; }
	InputCategory getCategory() const override { return category; }
	bool isConnected() const override { return connected; }
	int32_t getControlCount() override { return 0; }
	std::wstring getControlName(int32_t) override { return std::wstring(); }
	bool isControlAnalogue(int32_t) const override { return false; }
	float getControlValue(int32_t) override { return 0.0f; }
	bool getDefaultControl(DefaultControlType, int32_t&) const override { return false; }
	void resetState() override {}
	void readState() override { ++reads; }
	bool supportRumble() const override { return true; }
	void setRumble(const RumbleValue& value) override { rumble.push_back(value); }
};

//! A driver over a list of devices that answers a set value from updateDevices.
class FakeDriver : public IInputDriver
{
public:
	RefArray<FakeDevice> devices;
	// Returned unchanged by updateDevices; the update test sets 1 to have the system rebuild its
	// list.
	int32_t answer = 0;
	int asked = 0;

	int32_t getDeviceCount() override { return int32_t(devices.size()); }
	Ref<IInputDevice> getDevice(int32_t index) override
	{
		// The const view picks the array's const element access. The index is not checked here, so
		// it must lie between 0 and getDeviceCount() - 1.
		return static_cast<IInputDevice*>(static_cast<const RefArray<FakeDevice>&>(devices)[uint32_t(index)]);
	}
	int32_t updateDevices() override
	{
		++asked;
		return answer;
	}
};

}
