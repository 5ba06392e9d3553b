// Loaded into the launcher by the end-to-end test (LD_PRELOAD): holds the keys named in
// GAMETEST_HOLD_KEYS (SDL key names separated by commas, "Up" for the Up arrow) from the first
// message pump that finds the game's window, as a player pressing them and never letting go.
// The keys reach the program as SDL events, the way its platform layer receives real ones.

#include <dlfcn.h>
#include <cstdlib>
#include <string>
#include <vector>
#include <SDL.h>

namespace
{

std::vector<SDL_Keycode> keysToHold()
{
	std::vector<SDL_Keycode> keys;
	const char* names = std::getenv("GAMETEST_HOLD_KEYS");
	std::string rest = names ? names : "";
	while (!rest.empty())
	{
		const size_t comma = rest.find(',');
		const std::string name = rest.substr(0, comma);
		const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
		if (key != SDLK_UNKNOWN)
			keys.push_back(key);
		rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
	}
	return keys;
}

SDL_Window* gameWindow()
{
	if (SDL_Window* focused = SDL_GetKeyboardFocus())
		return focused;
	for (Uint32 id = 1; id < 64; ++id)
	{
		SDL_Window* window = SDL_GetWindowFromID(id);
		if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN))
			return window;
	}
	return nullptr;
}

}

extern "C" int SDL_PollEvent(SDL_Event* event)
{
	using PollEvent = int (*)(SDL_Event*);
	static const PollEvent poll = reinterpret_cast<PollEvent>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
	static std::vector<SDL_Keycode> pending = keysToHold();
	if (!pending.empty() && event)
	{
		if (SDL_Window* window = gameWindow())
		{
			const SDL_Keycode key = pending.back();
			pending.pop_back();
			*event = {};
			event->type = SDL_KEYDOWN;
			event->key.windowID = SDL_GetWindowID(window);
			event->key.state = SDL_PRESSED;
			event->key.keysym.sym = key;
			event->key.keysym.scancode = SDL_GetScancodeFromKey(key);
			return 1;
		}
	}
	return poll ? poll(event) : 0;
}
