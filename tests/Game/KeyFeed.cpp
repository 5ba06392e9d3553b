// Loaded into the launcher by the end-to-end test (LD_PRELOAD): keys as a player presses them, and
// the frames the player sees.
// The test writes lines into the pipe named by GAMETEST_KEY_PIPE, each "down <key>" or "up <key>"
// with an SDL key name ("Return", "Up"); the next message pump that finds the game's window hands
// them on as SDL events, the way the platform layer receives real keys: one per message pump, and
// each no sooner than 100 ms after the one before, as fingers do, and only once the game has
// pumped its messages three times and shown two frames since the one before. The frame that took
// a key has then been updated and drawn, and the game's fixed steps (60 a second of the game's
// time, which a frame after a quick one may not advance by a step) have looked at it: a key
// released and pressed again before any step looked would show no new press, and on a loaded
// machine 100 ms can pass within one frame.
// A key line with a number of milliseconds after it ("down Down 12") is pressed at a player's own
// pace instead: that long after the key before (after the time it was due, for a key of the same
// kind), whatever the game does meanwhile. Keys that fall due while the game is busy are all handed
// on in its next message pump, in their order, as a window system delivers what it queued.
// A line "slow <milliseconds>" makes each message pump from then on take that much longer (the
// main thread sleeps at its start), as on a machine too loaded to keep up; "slow 0" ends it.
// A line "shot <file>" asks for the next frame the game shows in its window: as it is handed to the
// window, its pixels are written to the file as a binary PPM image, preceded by a comment line
// "# ticks <milliseconds since start>", and the file appears complete (written aside, then renamed).
// The pixels are read from the frame the game copies into the window (it looks its GL functions up
// through SDL, so the copy is seen on its way), which a window without a visible surface (the
// offscreen video driver) would not give back.
// A line "frames <file>" asks for the main thread's processor time per frame, measured from the
// start of one message pump to the start of the next (the game pumps once a frame, on its main
// thread): the file gets "<frames> <longest in nanoseconds>" of the frames since the last such
// line (or the start), and appears complete.

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>
#include <SDL.h>
#include <GL/glcorearb.h>

namespace
{

struct KeyEvent
{
	bool down;
	SDL_Keycode key;
	// Milliseconds after the key before, at the player's pace; -1 for the game's pace.
	int32_t after;
	// When the test wrote it: a key written after a pause is pressed from then on.
	Uint32 written;
};

int openPipe()
{
	const char* path = std::getenv("GAMETEST_KEY_PIPE");
	return path && *path ? ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
}

// Frames asked for: read by the message pump, taken by the presenting thread (the render thread, when there is one).
std::mutex s_shotLock;
std::deque<std::string> s_shots;

// Frames shown (by the presenting thread) and message pumps ended (by the main thread).
std::atomic<uint32_t> s_presented{ 0 };
uint32_t s_pumps = 0;

// Milliseconds each message pump is made to take longer.
std::atomic<uint32_t> s_slow{ 0 };

// The main thread's processor time at the last pump's start, and of the frames since the last report.
int64_t s_pumpStarted = -1;
uint32_t s_frames = 0;
int64_t s_longestFrame = 0;

int64_t threadTime()
{
	timespec time{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
	return int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

void countFrame()
{
	const int64_t now = threadTime();
	if (s_pumpStarted >= 0)
	{
		++s_frames;
		s_longestFrame = std::max(s_longestFrame, now - s_pumpStarted);
	}
	s_pumpStarted = now;
}

void writeFrames(const std::string& fileName)
{
	const std::string part = fileName + ".part";
	if (FILE* file = std::fopen(part.c_str(), "w"))
	{
		std::fprintf(file, "%u %lld\n", unsigned(s_frames), static_cast<long long>(s_longestFrame));
		if (std::fclose(file) == 0)
			std::rename(part.c_str(), fileName.c_str());
	}
	s_frames = 0;
	s_longestFrame = 0;
}

// What has to pass between two keys handed on.
constexpr Uint32 KeyInterval = 100;
constexpr uint32_t PumpsBetweenKeys = 3;
constexpr uint32_t FramesBetweenKeys = 2;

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
		if (line.compare(0, blank, "shot") == 0)
		{
			std::lock_guard<std::mutex> lock(s_shotLock);
			s_shots.push_back(line.substr(blank + 1));
			continue;
		}
		if (line.compare(0, blank, "frames") == 0)
		{
			writeFrames(line.substr(blank + 1));
			continue;
		}
		if (line.compare(0, blank, "slow") == 0)
		{
			s_slow = uint32_t(std::strtoul(line.c_str() + blank + 1, nullptr, 10));
			continue;
		}
		std::string name = line.substr(blank + 1);
		int32_t after = -1;
		const size_t pace = name.rfind(' ');
		if (pace != std::string::npos)
		{
			after = int32_t(std::strtol(name.c_str() + pace + 1, nullptr, 10));
			name.erase(pace);
		}
		const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
		if (key != SDLK_UNKNOWN)
			events.push_back({ line.compare(0, blank, "down") == 0, key, after, SDL_GetTicks() });
	}
}

using GetProcAddress = void* (*)(const char*);

GetProcAddress realGetProcAddress()
{
	static const GetProcAddress get = reinterpret_cast<GetProcAddress>(dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress"));
	return get;
}

template <typename Function>
Function glFunction(const char* name)
{
	return realGetProcAddress() ? reinterpret_cast<Function>(realGetProcAddress()(name)) : nullptr;
}

// The framebuffer and size of the last frame copied into the window, rows stored top first.
PFNGLBLITNAMEDFRAMEBUFFERPROC s_blit = nullptr;
std::atomic<GLuint> s_shown{ 0 };
std::atomic<GLint> s_shownWidth{ 0 };
std::atomic<GLint> s_shownHeight{ 0 };

void APIENTRY blitNamedFramebuffer(GLuint read, GLuint draw, GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,
	GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter)
{
	if (draw == 0 && read != 0)
	{
		s_shown = read;
		s_shownWidth = srcX1 - srcX0;
		s_shownHeight = srcY1 - srcY0;
	}
	s_blit(read, draw, srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
}

//! The frame the game has just copied into the window, read without disturbing the game's own bindings.
void writeShot(const std::string& fileName)
{
	const auto getIntegerv = glFunction<PFNGLGETINTEGERVPROC>("glGetIntegerv");
	const auto bindFramebuffer = glFunction<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
	const auto bindBuffer = glFunction<PFNGLBINDBUFFERPROC>("glBindBuffer");
	const auto pixelStorei = glFunction<PFNGLPIXELSTOREIPROC>("glPixelStorei");
	const auto readPixels = glFunction<PFNGLREADPIXELSPROC>("glReadPixels");
	const GLuint shown = s_shown;
	const int width = s_shownWidth;
	const int height = s_shownHeight;
	if (!getIntegerv || !bindFramebuffer || !bindBuffer || !pixelStorei || !readPixels || shown == 0 || width <= 0 || height <= 0)
		return;
	GLint readFramebuffer = 0, packBuffer = 0, packAlignment = 4;
	getIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
	getIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
	getIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
	bindFramebuffer(GL_READ_FRAMEBUFFER, shown);
	bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
	pixelStorei(GL_PACK_ALIGNMENT, 1);
	std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
	readPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
	pixelStorei(GL_PACK_ALIGNMENT, packAlignment);
	bindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer));
	bindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));

	const std::string part = fileName + ".part";
	FILE* file = std::fopen(part.c_str(), "wb");
	if (!file)
		return;
	std::fprintf(file, "P6\n# ticks %u\n%d %d\n255\n", unsigned(SDL_GetTicks()), width, height);
	std::fwrite(pixels.data(), 1, pixels.size(), file);
	const bool written = std::fclose(file) == 0;
	if (written)
		std::rename(part.c_str(), fileName.c_str());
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
	// Set from the pump's first call to its end.
	static bool startedThisPump = false;
	static Uint32 lastEvent = 0;
	static uint32_t pumpsAtLast = 0;
	static uint32_t presentedAtLast = 0;
	static bool handedAny = false;

	if (event && !startedThisPump)
	{
		startedThisPump = true;
		countFrame();
		if (const uint32_t slow = s_slow.load())
			SDL_Delay(slow);
	}
	if (event && pipe >= 0)
	{
		readCommands(pipe, pending, events);
		const Uint32 now = SDL_GetTicks();
		bool due = false;
		Uint32 dueAt = now;
		if (!events.empty() && events.front().after >= 0)
		{
			dueAt = handedAny ? std::max(lastEvent + Uint32(events.front().after), events.front().written) : now;
			due = now >= dueAt;
		}
		else if (!events.empty())
			due = !handedThisPump &&
				(!handedAny ||
					(now - lastEvent >= KeyInterval && s_pumps - pumpsAtLast >= PumpsBetweenKeys &&
						s_presented.load() - presentedAtLast >= FramesBetweenKeys));
		SDL_Window* window = due ? gameWindow() : nullptr;
		if (window)
		{
			const KeyEvent next = events.front();
			// The player's pace runs on from when a key was due, not from when the game took it.
			lastEvent = dueAt;
			pumpsAtLast = s_pumps;
			presentedAtLast = s_presented.load();
			handedAny = true;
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
	{
		handedThisPump = false;
		startedThisPump = false;
		++s_pumps;
	}
	return result;
}

extern "C" void SDL_GL_SwapWindow(SDL_Window* window)
{
	using SwapWindow = void (*)(SDL_Window*);
	static const SwapWindow swap = reinterpret_cast<SwapWindow>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
	std::string shot;
	{
		std::lock_guard<std::mutex> lock(s_shotLock);
		if (!s_shots.empty())
		{
			shot = s_shots.front();
			s_shots.pop_front();
		}
	}
	if (!shot.empty())
		writeShot(shot);
	if (swap)
		swap(window);
	++s_presented;
}

extern "C" void* SDL_GL_GetProcAddress(const char* name)
{
	void* function = realGetProcAddress() ? realGetProcAddress()(name) : nullptr;
	if (function && name && std::strcmp(name, "glBlitNamedFramebuffer") == 0)
	{
		s_blit = reinterpret_cast<PFNGLBLITNAMEDFRAMEBUFFERPROC>(function);
		return reinterpret_cast<void*>(&blitNamedFramebuffer);
	}
	return function;
}
