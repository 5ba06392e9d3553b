#include "Input/InputSystem.h"

namespace korvane::input
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.input.InputSystem", InputSystem, Object)

InputSystem::~InputSystem() = default;

void InputSystem::addDriver(IInputDriver* driver)
{
	m_drivers.push_back(driver);
	updateDevices();
}

int32_t InputSystem::getDeviceCount(InputCategory category) const
{
	int32_t count = 0;
	for (uint32_t i = 0; i < m_devices.size(); ++i)
		if (m_devices[i] && m_devices[i]->getCategory() == category)
			++count;
	return count;
}

Ref<IInputDevice> InputSystem::getDevice(InputCategory category) const
{
	for (uint32_t i = 0; i < m_devices.size(); ++i)
	{
		IInputDevice* device = m_devices[i];
		if (device && device->getCategory() == category && device->isConnected())
			return device;
	}
	return nullptr;
}

int32_t InputSystem::getDeviceCountAll() const
{
	return int32_t(m_devices.size());
}

Ref<IInputDevice> InputSystem::getDeviceByIndex(int32_t index) const
{
	if (index < 0 || uint32_t(index) >= m_devices.size())
		return nullptr;
	return m_devices[uint32_t(index)];
}

bool InputSystem::update()
{
	bool changed = false;
	for (uint32_t i = 0; i < m_drivers.size(); ++i)
		if (m_drivers[i] && m_drivers[i]->updateDevices() == 1)
			changed = true;
	if (changed)
		updateDevices();
	for (uint32_t i = 0; i < m_devices.size(); ++i)
		if (m_devices[i])
			m_devices[i]->readState();
	return true;
}

void InputSystem::updateDevices()
{
	m_devices.clear();
	for (uint32_t i = 0; i < m_drivers.size(); ++i)
	{
		IInputDriver* driver = m_drivers[i];
		if (!driver)
			continue;
		const int32_t count = driver->getDeviceCount();
		for (int32_t j = 0; j < count; ++j)
			m_devices.push_back(driver->getDevice(j));
	}
}

}
