#pragma once

#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Input/IInputDevice.h"
#include "Input/IInputDriver.h"

namespace korvane::input
{

/*! The devices of all drivers as one list, in the order the drivers were added and each
 * driver lists its devices. The list is rebuilt when a driver is added or reports that its
 * devices changed; update samples every device once. Main thread only.
 */
class InputSystem : public Object
{
	KORVANE_RTTI_CLASS;

public:
	~InputSystem() override;

	void addDriver(IInputDriver* driver);

	//! Devices of exactly this category, connected or not.
	int32_t getDeviceCount(InputCategory category) const;

	//! The first connected device of the category, or null.
	Ref<IInputDevice> getDevice(InputCategory category) const;

	int32_t getDeviceCountAll() const;

	//! Null for an index outside the list.
	Ref<IInputDevice> getDeviceByIndex(int32_t index) const;

	bool update();

private:
	RefArray<IInputDriver> m_drivers;
	RefArray<IInputDevice> m_devices;

	void updateDevices();
};

}
