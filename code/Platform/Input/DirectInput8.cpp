/*
 * Offers SDL joysticks through the DirectInput 8 interfaces. DirectInput8Create starts SDL's
 * joystick support and returns a DirectInput, whose EnumDevices lists instance GUIDs that
 * CreateDevice turns into Device objects. A Device needs SetDataFormat before Acquire; after that,
 * Poll refreshes SDL's values and GetDeviceState converts them. The set g_devices, guarded by
 * g_lock, lets a device that lost its joystick avoid taking one that another device holds.
 */
#include "Platform/Input/DirectInput8.h"
#include "Platform/Input/InputSdl.h"
#include "Platform/Win32/Win32Input.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

const IID IID_IDirectInput8W = { 0xBF798031, 0x483A, 0x4DA2, { 0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00 } };

const DIDATAFORMAT c_dfDIKeyboard = { sizeof(DIDATAFORMAT), 16, 0x2, 256, 256, nullptr };
const DIDATAFORMAT c_dfDIMouse = { sizeof(DIDATAFORMAT), 16, 0x2, 16, 7, nullptr };
const DIDATAFORMAT c_dfDIJoystick2 = { sizeof(DIDATAFORMAT), 16, 0x1, sizeof(DIJOYSTATE2), 164, nullptr };

namespace
{

constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;

// An attached joystick as the enumeration describes it.
struct Attached
{
	// The index is a position in SDL's current list and can shift when joysticks come or go, so it
	// is used right after enumeration, under the same lock. The id stays with a joystick while it
	// is connected.
	int index;
	SDL_JoystickID id;
	DIDEVICEINSTANCEW info;
};

// The bytes are copied unchanged, which is enough because the result is used for equality tests,
// not for its fields' meaning.
GUID toGuid(const SDL_JoystickGUID& sdl)
{
	GUID guid;
	static_assert(sizeof(guid) == sizeof(sdl.data));
	std::memcpy(&guid, sdl.data, sizeof(guid));
	return guid;
}

BYTE deviceType(SDL_JoystickType type)
{
	switch (type)
	{
	case SDL_JOYSTICK_TYPE_WHEEL: return DI8DEVTYPE_DRIVING;
	case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
	case SDL_JOYSTICK_TYPE_THROTTLE: return DI8DEVTYPE_FLIGHT;
	case SDL_JOYSTICK_TYPE_GAMECONTROLLER: return DI8DEVTYPE_GAMEPAD;
	default: return DI8DEVTYPE_JOYSTICK;
	}
}

void copyName(WCHAR* to, const char* utf8)
{
	std::wstring name = korvane::win32::utf8ToUtf16(utf8);
	// The target arrays hold 260 units, so a name of 300 is cut to 259 and the terminator fills
	// the last place.
	name.resize(std::min<std::size_t>(name.size(), 259));
	std::memcpy(to, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
}

// The joysticks that are not game controllers, in SDL's order. Joysticks of one
// kind share SDL's GUID; the instance GUID adds their ordinal among them.
std::vector<Attached> attachedJoysticks()
{
	std::vector<Attached> out;
	SDL_JoystickUpdate();
	const int count = SDL_NumJoysticks();
	for (int i = 0; i < count; ++i)
	{
		if (SDL_IsGameController(i))
			continue;
		Attached a = {};
		a.index = i;
		a.id = SDL_JoystickGetDeviceInstanceID(i);
		a.info.dwSize = sizeof(a.info);
		a.info.guidProduct = toGuid(SDL_JoystickGetDeviceGUID(i));
		a.info.guidInstance = a.info.guidProduct;
		// The first joystick of a kind has ordinal 0 and keeps the product GUID as its instance
		// GUID; the second gets Data1 ^ 1, the third Data1 ^ 2.
		DWORD ordinal = 0;
		for (const Attached& b : out)
			if (b.info.guidProduct == a.info.guidProduct)
				++ordinal;
		a.info.guidInstance.Data1 ^= ordinal;
		a.info.dwDevType = deviceType(SDL_JoystickGetDeviceType(i));
		copyName(a.info.tszInstanceName, SDL_JoystickNameForIndex(i));
		copyName(a.info.tszProductName, SDL_JoystickNameForIndex(i));
		a.info.wUsagePage = 1;
		a.info.wUsage = a.info.dwDevType == DI8DEVTYPE_GAMEPAD ? 5 : 4;
		out.push_back(a);
	}
	return out;
}

// Supplies reference counting and QueryInterface to both COM classes here. A derived class
// overrides accepts to answer to more than IUnknown.
template <typename Interface>
class ComBase : public Interface
{
public:
	HRESULT QueryInterface(REFIID riid, void** object) override
	{
		if (!object)
			return E_POINTER;
		*object = nullptr;
		if (!(riid == IID_IUnknown) && !accepts(riid))
			return E_NOINTERFACE;
		this->AddRef();
		*object = this;
		return S_OK;
	}

	ULONG AddRef() override { return ++m_references; }

	ULONG Release() override
	{
		// The count is kept in a local because members are gone once the object deletes itself.
		ULONG left = --m_references;
		if (left == 0)
			delete this;
		return left;
	}

protected:
	virtual bool accepts(REFIID riid) const { return false; }

private:
	// Starts at 1: the creator's reference, which passes to the caller without a further AddRef.
	std::atomic<ULONG> m_references = 1;
};

class Device;

std::mutex g_lock;
std::set<Device*> g_devices;

class Device : public ComBase<IDirectInputDevice8W>
{
public:
	// Runs with g_lock already held by CreateDevice. Locking again here would deadlock, as the
	// mutex is not recursive.
	Device(const Attached& attached, SDL_Joystick* joystick) : m_info(attached.info), m_joystick(joystick)
	{
		g_devices.insert(this);
	}

	~Device() override
	{
		// The last Release leads here and takes g_lock, so it must not be made by code that holds
		// that lock.
		std::lock_guard lock(g_lock);
		g_devices.erase(this);
		if (m_joystick)
			SDL_JoystickClose(m_joystick);
	}

	HRESULT GetDeviceInfo(DIDEVICEINSTANCEW* instance) override
	{
		if (!instance || instance->dwSize != sizeof(DIDEVICEINSTANCEW))
			return DIERR_INVALIDPARAM;
		*instance = m_info;
		return DI_OK;
	}

	HRESULT SetDataFormat(const DIDATAFORMAT* format) override
	{
		// The 272-byte joystick state is the one size accepted, so the keyboard and mouse formats
		// are refused. GetDeviceState relies on this when it copies the state out.
		if (!format || format->dwDataSize != sizeof(DIJOYSTATE2))
			return DIERR_INVALIDPARAM;
		if (m_acquired)
			return HRESULT(0x800700AAu); // DIERR_ACQUIRED
		m_formatSize = format->dwDataSize;
		return DI_OK;
	}

	HRESULT SetCooperativeLevel(HWND window, DWORD flags) override
	{
		if (!IsWindow(window))
			return DIERR_INVALIDPARAM;
		m_window = window;
		m_flags = flags;
		return DI_OK;
	}

	HRESULT Acquire() override
	{
		std::lock_guard lock(g_lock);
		if (!m_formatSize)
			return DIERR_INVALIDPARAM;
		// Focus is tested before attach, so a background caller neither drops nor opens a
		// joystick. An already acquired device still passes through both checks before it gets
		// DI_NOEFFECT.
		if (!inForeground())
			return DIERR_OTHERAPPHASPRIO;
		if (!attach())
			return DIERR_INPUTLOST;
		if (m_acquired)
			return DI_NOEFFECT;
		m_acquired = true;
		return DI_OK;
	}

	HRESULT Unacquire() override
	{
		if (!m_acquired)
			return DI_NOEFFECT;
		m_acquired = false;
		return DI_OK;
	}

	HRESULT Poll() override
	{
		std::lock_guard lock(g_lock);
		if (!m_acquired)
			return DIERR_NOTACQUIRED;
		// GetDeviceState does no update of its own, so it is this call that brings in fresh
		// values. Losing the focus is also noticed here, and the caller must then Acquire again.
		SDL_JoystickUpdate();
		if (!inForeground() || !SDL_JoystickGetAttached(m_joystick))
		{
			m_acquired = false;
			return DIERR_INPUTLOST;
		}
		return DI_OK;
	}

	HRESULT GetDeviceState(DWORD size, LPVOID data) override
	{
		std::lock_guard lock(g_lock);
		if (!m_acquired)
			return DIERR_NOTACQUIRED;
		if (!data || size != m_formatSize)
			return DIERR_INVALIDPARAM;
		if (!SDL_JoystickGetAttached(m_joystick))
		{
			m_acquired = false;
			return DIERR_INPUTLOST;
		}
		DIJOYSTATE2 state = {};
		LONG* axes[] = { &state.lX, &state.lY, &state.lZ, &state.lRx, &state.lRy, &state.lRz, &state.rglSlider[0], &state.rglSlider[1] };
		// The three limits below, 8 axes, 4 hats and 128 buttons, are the array sizes in the
		// state; further controls are dropped. An axis value of -32768 becomes 0, 0 becomes 32768
		// and 32767 becomes 65535, while an axis the joystick lacks stays 0.
		const int axisCount = std::min(SDL_JoystickNumAxes(m_joystick), 8);
		// SDL centres axes on 0; DirectInput's default range is 0 to 65535.
		for (int i = 0; i < axisCount; ++i)
			*axes[i] = LONG(SDL_JoystickGetAxis(m_joystick, i)) + 32768;
		// All ones marks a centred hat, and hats the joystick lacks keep this value.
		for (DWORD& pov : state.rgdwPOV)
			pov = 0xFFFFFFFF;
		const int hatCount = std::min(SDL_JoystickNumHats(m_joystick), 4);
		for (int i = 0; i < hatCount; ++i)
			state.rgdwPOV[i] = hatAngle(SDL_JoystickGetHat(m_joystick, i));
		const int buttonCount = std::min(SDL_JoystickNumButtons(m_joystick), 128);
		for (int i = 0; i < buttonCount; ++i)
			state.rgbButtons[i] = SDL_JoystickGetButton(m_joystick, i) ? 0x80 : 0;
		std::memcpy(data, &state, sizeof(state));
		return DI_OK;
	}

private:
	DIDEVICEINSTANCEW m_info;
	SDL_Joystick* m_joystick;
	HWND m_window = nullptr;
	DWORD m_flags = 0;
	DWORD m_formatSize = 0;
	bool m_acquired = false;

	bool inForeground() const
	{
		// Without DISCL_FOREGROUND, which includes a device that never had SetCooperativeLevel
		// called, focus does not matter.
		if (!(m_flags & DISCL_FOREGROUND))
			return true;
		return m_window && GetActiveWindow() == m_window;
	}

	// Keeps the joystick, or takes one of the same kind that is attached and not held by another device.
	bool attach()
	{
		if (m_joystick && SDL_JoystickGetAttached(m_joystick))
			return true;
		if (m_joystick)
			SDL_JoystickClose(m_joystick);
		// Cleared before the search, so a failed search leaves null and the next Acquire tries
		// again. m_info is not changed by a new joystick, so the device keeps its first instance
		// GUID.
		m_joystick = nullptr;
		for (const Attached& a : attachedJoysticks())
		{
			if (!(a.info.guidProduct == m_info.guidProduct) || held(a.id))
				continue;
			m_joystick = SDL_JoystickOpen(a.index);
			if (m_joystick)
				return true;
		}
		return false;
	}

	static bool held(SDL_JoystickID id)
	{
		// A handle whose joystick was unplugged does not count as holding it. With two joysticks
		// of one kind, a device that lost its own skips the one in use and waits for the other.
		for (Device* d : g_devices)
			if (d->m_joystick && SDL_JoystickGetAttached(d->m_joystick) && SDL_JoystickInstanceID(d->m_joystick) == id)
				return true;
		return false;
	}

	static DWORD hatAngle(Uint8 hat)
	{
		switch (hat)
		{
		case SDL_HAT_UP: return 0;
		case SDL_HAT_RIGHTUP: return 4500;
		case SDL_HAT_RIGHT: return 9000;
		case SDL_HAT_RIGHTDOWN: return 13500;
		case SDL_HAT_DOWN: return 18000;
		case SDL_HAT_LEFTDOWN: return 22500;
		case SDL_HAT_LEFT: return 27000;
		case SDL_HAT_LEFTUP: return 31500;
		default: return 0xFFFFFFFF;
		}
	}
};

class DirectInput : public ComBase<IDirectInput8W>
{
public:
	HRESULT CreateDevice(REFGUID instance, IDirectInputDevice8W** device, IUnknown* outer) override
	{
		if (!device)
			return DIERR_INVALIDPARAM;
		*device = nullptr;
		if (outer)
			return HRESULT(0x80040110u); // CLASS_E_NOAGGREGATION
		// Held from enumeration until the new device is in g_devices, so the index stays paired
		// with its entry and the constructor's insert is covered.
		std::lock_guard lock(g_lock);
		for (const Attached& a : attachedJoysticks())
		{
			if (!(a.info.guidInstance == instance))
				continue;
			SDL_Joystick* joystick = SDL_JoystickOpen(a.index);
			if (!joystick)
				return DIERR_DEVICENOTREG;
			*device = new Device(a, joystick);
			return DI_OK;
		}
		return DIERR_DEVICENOTREG;
	}

	HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKW callback, LPVOID context, DWORD flags) override
	{
		if (!callback)
			return DIERR_INVALIDPARAM;
		// Other device classes are valid requests that simply find nothing, so the callback is not
		// called.
		if (deviceClass != DI8DEVCLASS_ALL && deviceClass != DI8DEVCLASS_GAMECTRL)
			return DI_OK;
		std::vector<Attached> attached;
		{
			std::lock_guard lock(g_lock);
			attached = attachedJoysticks();
		}
		// The callback may create devices, so it runs outside the lock.
		for (const Attached& a : attached)
			if (callback(&a.info, context) == DIENUM_STOP)
				break;
		return DI_OK;
	}

protected:
	bool accepts(REFIID riid) const override { return riid == IID_IDirectInput8W; }
};

}

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID riid, LPVOID* out, IUnknown* outer)
{
	if (!out)
		return DIERR_INVALIDPARAM;
	*out = nullptr;
	if (!instance)
		return DIERR_INVALIDPARAM;
	if (version != DIRECTINPUT_VERSION)
		return HRESULT(0x8007047Eu); // DIERR_OLDDIRECTINPUTVERSION
	if (!(riid == IID_IDirectInput8W))
		return E_NOINTERFACE;
	if (outer)
		return HRESULT(0x80040110u);
	{
		std::lock_guard lock(g_lock);
		// SDL must be running before an interface exists, because the enumeration and device
		// methods do not start it themselves.
		if (!korvane::platforminput::ensureJoysticks())
			return E_FAIL;
	}
	*out = static_cast<IDirectInput8W*>(new DirectInput());
	return DI_OK;
}
