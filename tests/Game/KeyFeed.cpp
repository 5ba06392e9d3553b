// Loaded into the launcher by the end-to-end test (LD_PRELOAD): keys as a player presses them.
// The test writes lines into the pipe named by GAMETEST_KEY_PIPE, each "down <key>" or "up <key>"
// with an SDL key name ("Return", "Up"); the next message pump that finds the game's window hands
// them on as SDL events, the way the platform layer receives real keys: one per message pump, and
// each no sooner than 100 ms after the one before, as fingers do, so that the game's fixed steps
// (60 a second, however many frames run between them) see every press and every release; a key
// released and pressed again within one step would show no new press.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <deque>
#include <string>
#include <SDL.h>

namespace
{

struct KeyEvent
{
	bool down;
	SDL_Keycode key;
};

int openPipe()
{
	const char* path = std::getenv("GAMETEST_KEY_PIPE");
	return path && *path ? ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
}

//! Takes the complete lines the test has written so far.
void readCommands(int pipe, std::string& pending, std::deque<KeyEvent>& events)
{
	char buffer[256];
	ssize_t size;
	while ((size = ::read(pipe, buffer, sizeof(buffer))) > 0)
		pending.append(buffer, size_t(size));
	size_t end;
	while ((end = pending.find('\n')) != std::string::npos)
	{
		const std::string line = pending.substr(0, end);
		pending.erase(0, end + 1);
		const size_t blank = line.find(' ');
		if (blank == std::string::npos)
			continue;
		const SDL_Keycode key = SDL_GetKeyFromName(line.substr(blank + 1).c_str());
		if (key != SDLK_UNKNOWN)
			events.push_back({ line.compare(0, blank, "down") == 0, key });
	}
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
	static const int pipe = openPipe();
	static std::string pending;
	static std::deque<KeyEvent> events;
	// Set from a handed-on key to the end of that pump, when SDL has no more events for it.
	static bool handedThisPump = false;
	static Uint32 lastEvent = 0;

	if (event && pipe >= 0 && !handedThisPump)
	{
		readCommands(pipe, pending, events);
		const bool due = !events.empty() && SDL_GetTicks() - lastEvent >= 100;
		SDL_Window* window = due ? gameWindow() : nullptr;
		if (window)
		{
			const KeyEvent next = events.front();
			lastEvent = SDL_GetTicks();
			events.pop_front();
			*event = {};
			event->type = next.down ? SDL_KEYDOWN : SDL_KEYUP;
			event->key.windowID = SDL_GetWindowID(window);
			event->key.state = next.down ? SDL_PRESSED : SDL_RELEASED;
			event->key.keysym.sym = next.key;
			event->key.keysym.scancode = SDL_GetScancodeFromKey(next.key);
			handedThisPump = true;
			return 1;
		}
	}
	const int result = poll ? poll(event) : 0;
	if (!result)
		handedThisPump = false;
	return result;
}
