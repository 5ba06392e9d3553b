/*
 * Finds the attached DirectInput devices and keeps the joysticks. create looks up a window of this
 * process, opens DirectInput and enumerates, and each device found comes back through addDevice.
 * That method relies on the window, the interface and the category mask, so all three are set
 * before enumeration starts. A visible window must therefore exist before create is called.
 */
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Input/Di8/InputDeviceDi8.h"
#include "Input/Di8/InputDriverDi8.h"
#include "Platform/Input/DirectInput8.h"
#include "Platform/Win32/Win32Input.h"

namespace korvane::input
{
namespace
{

// TRUE goes on to the next window and FALSE stops, so the first visible window of this process is
// taken.
BOOL findWindow(HWND window, LPARAM lParam)
{
	if (!IsWindowVisible(window))
		return TRUE;
	DWORD processId = 0;
	GetWindowThreadProcessId(window, &processId);
	if (processId != GetCurrentProcessId())
		return TRUE;
	*reinterpret_cast<HWND*>(lParam) = window;
	return FALSE;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.input.InputDriverDi8", InputDriverDi8, IInputDriver)

InputDriverDi8::InputDriverDi8() = default;

InputDriverDi8::~InputDriverDi8()
{
	// The devices are let go before the interface that created them.
	m_devices.clear();
	if (m_directInput)
		m_directInput->Release();
}

bool InputDriverDi8::create()
{
	HWND window = nullptr;
	EnumWindows(findWindow, reinterpret_cast<LPARAM>(&window));
	// The handle is tested, not the result of EnumWindows, which is also FALSE when the callback
	// stops early on a match.
	if (!window)
	{
		log::error << L"Unable to create input driver; no window handle" << Endl;
		return false;
	}
	m_window = window;

	if (m_directInput)
	{
		m_directInput->Release();
		m_directInput = nullptr;
	}
	LPVOID object = nullptr;
	HRESULT hr = DirectInput8Create(GetModuleHandleW(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8W, &object, nullptr);
	if (FAILED(hr) || !object)
	{
		log::error << L"Unable to create input driver; DirectInput8Create failed, hr = " << core::toString(int32_t(hr)) << Endl;
		return false;
	}
	m_directInput = static_cast<IDirectInput8W*>(object);
	m_categoryMask = CategoryJoystick;

	// Captures nothing, so it converts to the plain function pointer EnumDevices takes; the driver
	// travels as the context. Enumeration continues even when addDevice skips a device.
	auto callback = [](const DIDEVICEINSTANCEW* instance, LPVOID context) -> BOOL {
		static_cast<InputDriverDi8*>(context)->addDevice(instance);
		return DIENUM_CONTINUE;
	};
	if (FAILED(m_directInput->EnumDevices(DI8DEVCLASS_ALL, callback, this, DIEDFL_ATTACHEDONLY)))
	{
		log::error << L"Unable to create input driver; enumerate devices failed" << Endl;
		return false;
	}
	return true;
}

void InputDriverDi8::addDevice(const void* instance)
{
	const DIDEVICEINSTANCEW* info = static_cast<const DIDEVICEINSTANCEW*>(instance);
	IDirectInputDevice8W* device = nullptr;
	if (FAILED(m_directInput->CreateDevice(info->guidInstance, &device, nullptr)) || !device)
		return;
	// Non-exclusive foreground access shares the device with other programs and loses it when the
	// window is not in front.
	if (SUCCEEDED(device->SetCooperativeLevel(m_window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)))
	{
		Ref<InputDeviceDi8> inputDevice = new InputDeviceDi8(device);
		if (inputDevice->getCategory() & m_categoryMask)
			m_devices.push_back(inputDevice);
	}
	// Drops only the reference from CreateDevice. A kept wrapper has its own; otherwise this frees
	// the device.
	device->Release();
}

int32_t InputDriverDi8::getDeviceCount()
{
	return int32_t(m_devices.size());
}

Ref<IInputDevice> InputDriverDi8::getDevice(int32_t index)
{
	if (index < 0 || uint32_t(index) >= m_devices.size())
		return nullptr;
	return static_cast<IInputDevice*>(static_cast<const RefArray<InputDeviceDi8>&>(m_devices)[uint32_t(index)]);
}

int32_t InputDriverDi8::updateDevices()
{
	return 0;
}

}
