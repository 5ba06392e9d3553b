// Loaded into the launcher by the store tests (LD_PRELOAD, beside the key feed): holds the flush to
// disk of files being written, as a slow or busy disk would, until the test lets it go.
// GAMETEST_HOLD_SYNC names the file (its name within its folder, such as ".new-Halvorn"), or is "*"
// for every file; the first fsync or fdatasync of a descriptor open on such a file makes the file
// named by GAMETEST_HOLD_SIGNAL, which the test waits for, and then waits for a line in the pipe
// named by GAMETEST_HOLD_RELEASE. Every other flush, and every one once the line came, goes straight
// through; under "*" a flush that comes while one is held waits for the same line.
// GAMETEST_SYNC_DELAY_MS instead makes every flush take that much longer, as a slow disk does (for
// measuring by hand).
// GAMETEST_SYNC_EVENTS names a file that gets a line for each flush, "sync <ns> <main|other> <file>",
// and for each frame shown in the window, "frame <ns>": the times on the monotonic clock, which the
// test reads too, and whether the flush ran on the program's main thread.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

struct SDL_Window;

namespace
{

std::atomic<bool> s_released{ false };
std::atomic<bool> s_signalled{ false };
// Held flushes wait here, one reading the pipe for all.
std::mutex s_holdLock;

std::string fileNameOf(int descriptor)
{
	char target[4096];
	const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
	const ssize_t size = ::readlink(link.c_str(), target, sizeof(target));
	if (size <= 0)
		return std::string();
	const std::string path(target, size_t(size));
	return path.substr(path.rfind('/') + 1);
}

uint64_t now()
{
	timespec time{};
	::clock_gettime(CLOCK_MONOTONIC, &time);
	return uint64_t(time.tv_sec) * 1'000'000'000u + uint64_t(time.tv_nsec);
}

//! One line for the test, written whole with one call on a descriptor open for appending.
void record(const std::string& line)
{
	static const int events = [] {
		const char* path = std::getenv("GAMETEST_SYNC_EVENTS");
		return path && *path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
	}();
	if (events < 0)
		return;
	const std::string text = line + "\n";
	const ssize_t written = ::write(events, text.data(), text.size());
	(void)written;
}

void holdUntilReleased()
{
	const char* signal = std::getenv("GAMETEST_HOLD_SIGNAL");
	const char* release = std::getenv("GAMETEST_HOLD_RELEASE");
	if (!signal || !release)
		return;
	std::lock_guard<std::mutex> lock(s_holdLock);
	if (s_released.load())
		return;
	// The test holds the pipe open for writing, so this open does not wait; the read does.
	const int pipe = ::open(release, O_RDONLY | O_CLOEXEC);
	if (!s_signalled.exchange(true))
	{
		const int made = ::open(signal, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
		if (made >= 0)
			::close(made);
	}
	char line;
	while (pipe >= 0 && ::read(pipe, &line, 1) == 1 && line != '\n')
	{
	}
	if (pipe >= 0)
		::close(pipe);
	s_released = true;
}

void beforeFlush(int descriptor)
{
	const std::string name = fileNameOf(descriptor);
	const bool mainThread = ::syscall(SYS_gettid) == ::getpid();
	record("sync " + std::to_string(now()) + (mainThread ? " main " : " other ") + name);
	if (const char* delay = std::getenv("GAMETEST_SYNC_DELAY_MS"); delay && *delay)
	{
		const long milliseconds = std::strtol(delay, nullptr, 10);
		const timespec wait{ time_t(milliseconds / 1000), (milliseconds % 1000) * 1'000'000L };
		::nanosleep(&wait, nullptr);
	}
	const char* held = std::getenv("GAMETEST_HOLD_SYNC");
	if (!held || !*held || s_released.load())
		return;
	if (std::string(held) == "*")
		holdUntilReleased();
	else if (name == held && !s_signalled.load())
		holdUntilReleased();
}

}

extern "C" int fsync(int descriptor)
{
	using Fsync = int (*)(int);
	static const Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
	beforeFlush(descriptor);
	return real(descriptor);
}

extern "C" int fdatasync(int descriptor)
{
	using Fdatasync = int (*)(int);
	static const Fdatasync real = reinterpret_cast<Fdatasync>(::dlsym(RTLD_NEXT, "fdatasync"));
	beforeFlush(descriptor);
	return real(descriptor);
}

// The key feed, loaded first, hands each frame on to this one, which hands it to SDL.
extern "C" void SDL_GL_SwapWindow(SDL_Window* window)
{
	using SwapWindow = void (*)(SDL_Window*);
	static const SwapWindow swap = reinterpret_cast<SwapWindow>(::dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
	if (swap)
		swap(window);
	record("frame " + std::to_string(now()));
}
