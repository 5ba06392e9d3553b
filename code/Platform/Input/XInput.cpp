/*
 * Implements XInput state and vibration calls on SDL game controllers. Both entry points take
 * g_lock, then go through connectedSlot, which starts SDL if needed and refreshes the slot table
 * before looking up the user index. A controller keeps its slot while it stays attached.
 * XInputGetState samples the pad, counts changes and also renews the rumble that XInputSetState
 * stored.
 */
#include "Platform/Input/InputSdl.h"
#include "Platform/Input/XInput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{

struct Slot
{
	// Null marks a free slot; the other fields have meaning just while this is set.
	SDL_GameController* controller = nullptr;
	SDL_JoystickID id = -1;
	XINPUT_GAMEPAD last = {};
	DWORD packet = 0;
	// The last requested speeds, kept so that XInputGetState can renew them.
	XINPUT_VIBRATION vibration = {};
};

std::mutex g_lock;
Slot g_slots[XUSER_MAX_COUNT];

// SDL ends a rumble after at most this long; XInput's motors run until told otherwise.
constexpr Uint32 RumbleMs = 0xFFFF;

void release(Slot& slot)
{
	SDL_GameControllerClose(slot.controller);
	// Resetting the whole slot keeps the next controller from inheriting the old packet count or
	// rumble.
	slot = Slot();
}

bool held(SDL_JoystickID id)
{
	for (const Slot& slot : g_slots)
		if (slot.controller && slot.id == id)
			return true;
	return false;
}

// Drops controllers that went away and gives new ones the lowest free slots.
void refresh()
{
	SDL_JoystickUpdate();
	// Departed controllers go first, so their slots can be reused in the same pass. If slot 0
	// empties while slot 1 is in use, a new controller gets slot 0 and slot 1 does not move.
	for (Slot& slot : g_slots)
		if (slot.controller && !SDL_GameControllerGetAttached(slot.controller))
			release(slot);
	const int count = SDL_NumJoysticks();
	for (int i = 0; i < count; ++i)
	{
		if (!SDL_IsGameController(i))
			continue;
		const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
		if (id < 0 || held(id))
			continue;
		Slot* free = std::find_if(std::begin(g_slots), std::end(g_slots), [](const Slot& s) { return !s.controller; });
		if (free == std::end(g_slots))
			return;
		// If opening fails the controller stays null, so the slot remains free and the next
		// refresh tries again.
		free->controller = SDL_GameControllerOpen(i);
		if (free->controller)
			free->id = id;
	}
}

// The slot's controller after a refresh; null for an empty slot or an index out of range.
Slot* connectedSlot(DWORD userIndex)
{
	// The index is checked before it reaches g_slots. Callers must hold g_lock for as long as they
	// use the returned pointer.
	if (userIndex >= XUSER_MAX_COUNT || !korvane::platforminput::ensureJoysticks())
		return nullptr;
	refresh();
	return g_slots[userIndex].controller ? &g_slots[userIndex] : nullptr;
}

SHORT flipped(Sint16 value)
{
	// Negating -32768 gives 32768, which does not fit a SHORT, so it becomes 32767.
	return SHORT(value == -32768 ? 32767 : -value);
}

BYTE trigger(Sint16 value)
{
	// Scales 0..32767 to 0..255, and adding 16383, about half the divisor, rounds to nearest:
	// 16384 gives 128 where plain division would give 127. Negative values count as released.
	return value <= 0 ? 0 : BYTE((int(value) * 255 + 16383) / 32767);
}

XINPUT_GAMEPAD sample(SDL_GameController* c)
{
	static const struct
	{
		SDL_GameControllerButton button;
		WORD bit;
	} buttons[] = {
		{ SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP },
		{ SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN },
		{ SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT },
		{ SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT },
		{ SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START },
		{ SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK },
		{ SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB },
		{ SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB },
		{ SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER },
		{ SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER },
		{ SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A },
		{ SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B },
		{ SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X },
		{ SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y },
	};
	XINPUT_GAMEPAD pad = {};
	for (const auto& b : buttons)
		if (SDL_GameControllerGetButton(c, b.button))
			pad.wButtons |= b.bit;
	pad.bLeftTrigger = trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
	pad.bRightTrigger = trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
	pad.sThumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
	// SDL's Y axes grow downward; XInput's grow upward.
	pad.sThumbLY = flipped(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
	pad.sThumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
	pad.sThumbRY = flipped(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
	return pad;
}

}

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state)
{
	if (!state)
		return ERROR_DEVICE_NOT_CONNECTED;
	std::lock_guard lock(g_lock);
	Slot* found = connectedSlot(userIndex);
	if (!found)
		return ERROR_DEVICE_NOT_CONNECTED;
	Slot& slot = *found;
	XINPUT_GAMEPAD pad = sample(slot.controller);
	// The packet number moves only when the sample differs from the last one: pressing a button
	// raises it by one, and holding that button with nothing else changing leaves it there.
	if (std::memcmp(&pad, &slot.last, sizeof(pad)) != 0)
		++slot.packet;
	slot.last = pad;
	state->dwPacketNumber = slot.packet;
	state->Gamepad = pad;
	// Renews the running rumble before SDL lets it expire; SDL does not call the device again for unchanged speeds.
	if (slot.vibration.wLeftMotorSpeed || slot.vibration.wRightMotorSpeed)
		SDL_GameControllerRumble(slot.controller, slot.vibration.wLeftMotorSpeed, slot.vibration.wRightMotorSpeed, RumbleMs);
	return ERROR_SUCCESS;
}

DWORD XInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration)
{
	if (!vibration)
		return ERROR_DEVICE_NOT_CONNECTED;
	std::lock_guard lock(g_lock);
	Slot* slot = connectedSlot(userIndex);
	if (!slot)
		return ERROR_DEVICE_NOT_CONNECTED;
	// Stored as well as sent, because SDL's rumble is time-limited: it lasts beyond RumbleMs,
	// about 65 seconds, only if XInputGetState keeps being called. Two zero speeds stop the motors
	// and end the renewal.
	slot->vibration = *vibration;
	SDL_GameControllerRumble(slot->controller, vibration->wLeftMotorSpeed, vibration->wRightMotorSpeed, RumbleMs);
	return ERROR_SUCCESS;
}
