// Loaded into the launcher by the store tests (LD_PRELOAD, beside the key feed): holds the flush to
// disk of one file being written, as a slow or busy disk would, until the test lets it go.
// GAMETEST_HOLD_SYNC names the file (its name within its folder, such as ".new-Halvorn"); the first
// fsync of a descriptor open on a file of that name makes the file named by GAMETEST_HOLD_SIGNAL,
// which the test waits for, and then waits for a line in the pipe named by GAMETEST_HOLD_RELEASE.
// Every other flush goes straight through.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <string>

namespace
{

std::atomic<bool> s_held{ false };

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

void holdUntilReleased()
{
	const char* signal = std::getenv("GAMETEST_HOLD_SIGNAL");
	const char* release = std::getenv("GAMETEST_HOLD_RELEASE");
	if (!signal || !release)
		return;
	// The test holds the pipe open for writing, so this open does not wait; the read does.
	const int pipe = ::open(release, O_RDONLY | O_CLOEXEC);
	const int made = ::open(signal, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
	if (made >= 0)
		::close(made);
	char line;
	while (pipe >= 0 && ::read(pipe, &line, 1) == 1 && line != '\n')
	{
	}
	if (pipe >= 0)
		::close(pipe);
}

}

extern "C" int fsync(int descriptor)
{
	using Fsync = int (*)(int);
	static const Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
	const char* held = std::getenv("GAMETEST_HOLD_SYNC");
	if (held && *held && !s_held.load() && fileNameOf(descriptor) == held && !s_held.exchange(true))
		holdUntilReleased();
	return real(descriptor);
}
