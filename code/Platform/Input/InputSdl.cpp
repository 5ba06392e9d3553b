#include "Platform/Input/InputSdl.h"

#include <SDL2/SDL.h>

namespace korvane::platforminput
{

bool ensureJoysticks()
{
	static bool ready = false;
	if (ready)
		return true;
	// SDL drops joystick input while none of its windows has focus; the engine applies its
	// own foreground rule, and SDL's idea of focus lags the window layer's.
	SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
	if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
		return false;
	// The layer polls; events nobody pumps would only fill SDL's queue.
	SDL_JoystickEventState(SDL_IGNORE);
	SDL_GameControllerEventState(SDL_IGNORE);
	ready = true;
	return true;
}

}
