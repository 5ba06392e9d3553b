/*
 * Creates four pad devices up front and hands them out by index, so the device count and the
 * meaning of an index stay the same while pads come and go.
 */
#include "Input/Xi/InputDeviceXi.h"
#include "Input/Xi/InputDriverXi.h"

namespace korvane::input
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.input.InputDriverXi", InputDriverXi, IInputDriver)

InputDriverXi::InputDriverXi()
{
	for (uint32_t i = 0; i < 4; ++i)
		m_devices.push_back(new InputDeviceXi(i));
}

InputDriverXi::~InputDriverXi() = default;

int32_t InputDriverXi::getDeviceCount()
{
	return int32_t(m_devices.size());
}

Ref<IInputDevice> InputDriverXi::getDevice(int32_t index)
{
	// Anything outside 0 to 3 yields null.
	if (index < 0 || uint32_t(index) >= m_devices.size())
		return nullptr;
	return static_cast<IInputDevice*>(static_cast<const RefArray<InputDeviceXi>&>(m_devices)[uint32_t(index)]);
}

int32_t InputDriverXi::updateDevices()
{
	return 0;
}

}
