#pragma once

// DirectInput 8 on SDL2 joysticks. The devices are the SDL joysticks that are
// not game controllers (those are the XInput pads); each reads as an extended
// joystick state: axes in 0..65535, hats in hundredths of a degree clockwise
// from up (low 16 bits all ones when centred), buttons with the high bit set
// while held. Devices cooperate in the foreground only: acquiring fails while
// their window lacks the input focus, and losing it unacquires them. A device
// whose joystick went away fails to poll and comes back when it is attached
// again (the same kind of joystick, by SDL's GUID). No call blocks. Keyboards
// and mice are not offered here: the engine reads them through the window
// system (Win32Input.h), so enumeration yields game controllers' class only.

#include "Platform/Win32/Win32Types.h"

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

constexpr DWORD DI8DEVCLASS_ALL = 0;
constexpr DWORD DIEDFL_ATTACHEDONLY = 0x00000001;
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

constexpr DWORD DISCL_EXCLUSIVE = 0x00000001;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x00000002;
constexpr DWORD DISCL_FOREGROUND = 0x00000004;
constexpr DWORD DISCL_BACKGROUND = 0x00000008;

constexpr BYTE DI8DEVTYPE_MOUSE = 0x12;
constexpr BYTE DI8DEVTYPE_KEYBOARD = 0x13;
constexpr BYTE DI8DEVTYPE_JOYSTICK = 0x14;
constexpr BYTE DI8DEVTYPE_GAMEPAD = 0x15;
constexpr BYTE DI8DEVTYPE_DRIVING = 0x16;
constexpr BYTE DI8DEVTYPE_FLIGHT = 0x17;

constexpr HRESULT DI_OK = S_OK;
constexpr HRESULT DI_NOEFFECT = S_FALSE;
constexpr HRESULT DIERR_NOTACQUIRED = HRESULT(0x8007000Cu);
constexpr HRESULT DIERR_INPUTLOST = HRESULT(0x8007001Eu);
constexpr HRESULT DIERR_OTHERAPPHASPRIO = HRESULT(0x80070005u);
constexpr HRESULT DIERR_DEVICENOTREG = HRESULT(0x80040154u);
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;

struct DIDEVICEINSTANCEW
{
	DWORD dwSize;
	GUID guidInstance;
	GUID guidProduct;
	DWORD dwDevType;
	WCHAR tszInstanceName[260];
	WCHAR tszProductName[260];
	GUID guidFFDriver;
	WORD wUsagePage;
	WORD wUsage;
};

// A data format is known here only by the size of the state it describes.
struct DIDATAFORMAT
{
	DWORD dwSize;
	DWORD dwObjSize;
	DWORD dwFlags;
	DWORD dwDataSize;
	DWORD dwNumObjs;
	const void* rgodf;
};

extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIMouse;
extern const DIDATAFORMAT c_dfDIJoystick2;

struct DIJOYSTATE2
{
	LONG lX;
	LONG lY;
	LONG lZ;
	LONG lRx;
	LONG lRy;
	LONG lRz;
	LONG rglSlider[2];
	DWORD rgdwPOV[4];
	BYTE rgbButtons[128];
	LONG lVX, lVY, lVZ, lVRx, lVRy, lVRz;
	LONG rglVSlider[2];
	LONG lAX, lAY, lAZ, lARx, lARy, lARz;
	LONG rglASlider[2];
	LONG lFX, lFY, lFZ, lFRx, lFRy, lFRz;
	LONG rglFSlider[2];
};
static_assert(sizeof(DIJOYSTATE2) == 272);

using LPDIENUMDEVICESCALLBACKW = BOOL (*)(const DIDEVICEINSTANCEW* instance, LPVOID context);

struct IDirectInputDevice8W : IUnknown
{
	virtual HRESULT GetDeviceInfo(DIDEVICEINSTANCEW* instance) = 0;
	virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
	virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
	virtual HRESULT Acquire() = 0;
	virtual HRESULT Unacquire() = 0;
	virtual HRESULT Poll() = 0;
	virtual HRESULT GetDeviceState(DWORD size, LPVOID data) = 0;
};

struct IDirectInput8W : IUnknown
{
	virtual HRESULT CreateDevice(REFGUID instance, IDirectInputDevice8W** device, IUnknown* outer) = 0;
	virtual HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKW callback, LPVOID context, DWORD flags) = 0;
};

extern const IID IID_IDirectInput8W;

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID riid, LPVOID* out, IUnknown* outer);
