#include "Input/Win32/Foreground.h"
#include "Input/Win32/InputDriverWin32.h"
#include "Input/Win32/KeyboardDeviceWin32.h"
#include "Input/Win32/MouseDeviceWin32.h"
#include "Platform/Win32/Win32Input.h"

namespace korvane::input
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.input.InputDriverWin32", InputDriverWin32, IInputDriver)

InputDriverWin32::InputDriverWin32()
	: m_keyboard(new KeyboardDeviceWin32())
	, m_mouse(new MouseDeviceWin32())
{
	m_devices.push_back(m_keyboard);
	m_devices.push_back(m_mouse);
}

InputDriverWin32::~InputDriverWin32() = default;

int32_t InputDriverWin32::getDeviceCount()
{
	return int32_t(m_devices.size());
}

Ref<IInputDevice> InputDriverWin32::getDevice(int32_t index)
{
	if (index < 0 || uint32_t(index) >= m_devices.size())
		return nullptr;
	return static_cast<const RefArray<IInputDevice>&>(m_devices)[uint32_t(index)];
}

int32_t InputDriverWin32::updateDevices()
{
	const bool foreground = isApplicationForeground();
	m_keyboard->setConnected(foreground);
	m_mouse->setConnected(foreground, GetActiveWindow());
	return 0;
}

}
