#include "Input/Win32/MouseDeviceWin32.h"
#include "Platform/Win32/Win32Input.h"

namespace korvane::input
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.input.MouseDeviceWin32", MouseDeviceWin32, IInputDevice)

std::wstring MouseDeviceWin32::getName() const
{
	return L"Standard Mouse";
}

InputCategory MouseDeviceWin32::getCategory() const
{
	return CategoryMouse;
}

bool MouseDeviceWin32::isConnected() const
{
	return m_connected;
}

int32_t MouseDeviceWin32::getControlCount()
{
	return 5;
}

std::wstring MouseDeviceWin32::getControlName(int32_t control)
{
	switch (control)
	{
	case 17: return L"Left mouse button";
	case 18: return L"Right mouse button";
	case 19: return L"Middle mouse button";
	case 21: return L"Mouse X axis";
	case 22: return L"Mouse Y axis";
	default: return std::wstring();
	}
}

bool MouseDeviceWin32::isControlAnalogue(int32_t control) const
{
	return control >= 17 && control <= 19;
}

float MouseDeviceWin32::getControlValue(int32_t control)
{
	if (!m_connected)
		return 0.0f;
	switch (control)
	{
	case 17: return m_left;
	case 18: return m_right;
	case 19: return m_middle;
	case 21: return m_axisX;
	case 22: return m_axisY;
	default: return 0.0f;
	}
}

bool MouseDeviceWin32::getDefaultControl(DefaultControlType controlType, int32_t& control) const
{
	const int32_t type = int32_t(controlType);
	if (type == 17 || type == 18 || type == 19 || type == 21 || type == 22)
	{
		control = type;
		return true;
	}
	control = 0;
	return false;
}

void MouseDeviceWin32::resetState()
{
	m_axisX = m_axisY = 0.0f;
	m_left = m_right = m_middle = 0.0f;
	m_haveLast = false;
}

void MouseDeviceWin32::readState()
{
	if (!m_connected || !m_window)
	{
		resetState();
		return;
	}
	POINT cursor = {};
	if (GetWindowLongW(m_window, GWL_EXSTYLE) & WS_EX_TOPMOST)
	{
		GetCursorPos(&cursor);
		ScreenToClient(m_window, &cursor);
		m_lastX = cursor.x;
		m_lastY = cursor.y;
		RECT client = {};
		GetClientRect(m_window, &client);
		POINT centre = { (client.right - client.left) / 2, (client.bottom - client.top) / 2 };
		m_axisX += float(cursor.x - centre.x);
		m_axisY += float(cursor.y - centre.y);
		ClientToScreen(m_window, &centre);
		SetCursorPos(centre.x, centre.y);
	}
	else
	{
		GetCursorPos(&cursor);
		if (!m_haveLast)
		{
			m_lastX = cursor.x;
			m_lastY = cursor.y;
		}
		m_axisX += float(cursor.x - m_lastX);
		m_axisY += float(cursor.y - m_lastY);
		m_lastX = cursor.x;
		m_lastY = cursor.y;
		m_haveLast = true;
	}
	m_left = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) ? 1.0f : 0.0f;
	m_right = (GetAsyncKeyState(VK_RBUTTON) & 0x8000) ? 1.0f : 0.0f;
	m_middle = (GetAsyncKeyState(VK_MBUTTON) & 0x8000) ? 1.0f : 0.0f;
}

bool MouseDeviceWin32::supportRumble() const
{
	return false;
}

void MouseDeviceWin32::setRumble(const RumbleValue& rumble)
{
}

void MouseDeviceWin32::setConnected(bool connected, HWND__* window)
{
	m_connected = connected;
	m_window = window;
}

}
