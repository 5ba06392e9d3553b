/*
 * Supplies the folder-database tests with sample objects and streams, folder snapshots, a file
 * store that fails or halts on demand, and forked helper processes. The overridden store hooks
 * pass through one gate, which records the call and consults a plan shared by the whole process
 * before the default store may act. A helper has a pipe in each direction, and the end of its
 * output is taken as the sign that it has exited, after which it is reaped and its pipes are
 * closed. A pid of -1 marks a helper with nothing left to wait for, so waiting for it or killing
 * it again does nothing.
 */
#include "Database/Local/LocalTestSupport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::db::localtest
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.db.FaultFileStore", 0, FaultFileStore, DefaultFileStore)

Ref<test::Thing> makeThing(int32_t number, const std::wstring& text)
{
	Ref<test::Thing> object = new test::Thing();
	object->number = number;
	object->text = text;
	return object;
}

bool writeData(Instance* instance, const std::wstring& name, const std::string& bytes)
{
	Ref<IStream> stream = instance->writeData(name);
	if (!stream)
		return false;
	// A short write counts as a failure, but the stream is closed in either case.
	const bool written = stream->write(bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
	stream->close();
	return written;
}

std::string readData(Instance* instance, const std::wstring& name)
{
	Ref<IStream> stream = instance->readData(name);
	if (!stream)
		return "<none>";
	std::string bytes;
	char buffer[256];
	for (int32_t got; (got = stream->read(buffer, sizeof(buffer))) > 0;)
		bytes.append(buffer, size_t(got));
	stream->close();
	return bytes;
}

std::map<std::string, std::string> snapshot(const std::string& folder)
{
	std::map<std::string, std::string> files;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
	{
		// Folders are left out, so two trees that differ only in empty folders have equal
		// snapshots.
		if (!entry.is_regular_file())
			continue;
		std::ifstream in(entry.path(), std::ios::binary);
		files[std::filesystem::relative(entry.path(), folder).string()] =
			std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	return files;
}

std::vector<std::string> names(const std::string& folder)
{
	std::vector<std::string> result;
	for (const auto& [name, bytes] : snapshot(folder))
		result.push_back(name);
	return result;
}

FaultFileStore::Plan& FaultFileStore::plan()
{
	// The store is created by its type name, so tests hold no pointer to it and steer it through
	// this one object. A forked child works on its own copy.
	static Plan s_plan;
	return s_plan;
}

bool FaultFileStore::add(const Path& filePath)
{
	// The gate comes first: when it refuses, the default store is not called and the file stays as
	// it was.
	return allowed(L"add", filePath) && DefaultFileStore::add(filePath);
}

bool FaultFileStore::remove(const Path& filePath)
{
	return allowed(L"remove", filePath) && DefaultFileStore::remove(filePath);
}

bool FaultFileStore::edit(const Path& filePath)
{
	return allowed(L"edit", filePath) && DefaultFileStore::edit(filePath);
}

bool FaultFileStore::rollback(const Path& filePath)
{
	return allowed(L"rollback", filePath) && DefaultFileStore::rollback(filePath);
}

bool FaultFileStore::clean(const Path& filePath)
{
	return allowed(L"clean", filePath) && DefaultFileStore::clean(filePath);
}

bool FaultFileStore::allowed(const wchar_t* hook, const Path& filePath)
{
	Plan& current = plan();
	const std::wstring text = filePath.getPathName();
	// The call is recorded before any fault is decided, so a failing call is listed too. The list
	// has the file name only, while suffixes are compared with the whole path.
	current.calls.push_back(std::wstring(hook) + L" " + filePath.getFileName());

	const auto endsWith = [&](const std::wstring& suffix) {
		// The length test keeps the subtraction from wrapping around. For "Props/Crate.xdi" (15)
		// and "Crate.xdi" (9) the comparison starts at 6. An empty suffix fits every path.
		return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
	};
	if (current.stopHook == hook && current.stopPipe >= 0 && endsWith(current.stopSuffix))
	{
		// Held inside a commit, with the folder's commit lock, until killed.
		writeLine(current.stopPipe, "stopped");
		for (;;)
			::pause();
	}

	if (current.failHook == hook && endsWith(current.failSuffix))
	{
		// The fault is used up by its first hit, so the rollback it sets off, and later commits,
		// run normally.
		current.failHook.clear();
		return false;
	}
	return true;
}

int Child::finish(int32_t timeoutMs)
{
	if (pid <= 0)
		return -1;

	// The child's end of the pipe closes when it exits: wait for the end of its output.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	for (;;)
	{
		// What is left is worked out anew from the fixed deadline, so neither output nor a signal
		// extends it: with 5000 ms, output after 3000 leaves 2000.
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
		pollfd entry{ fromChild, POLLIN, 0 };
		const int ready = left > 0 ? ::poll(&entry, 1, int(left)) : 0;
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready <= 0)
		{
			kill();
			return -1;
		}
		// The output is thrown away, but it has to be read: a child that fills the pipe would
		// block and never exit.
		char buffer[256];
		const ssize_t got = ::read(fromChild, buffer, sizeof(buffer));
		if (got <= 0)
			break;
	}

	int status = 0;
	::waitpid(pid, &status, 0);
	pid = -1;
	::close(fromChild);
	::close(toChild);
	// A child ended by a signal gives -1, the same as a time-out. ending() tells the two apart.
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Child::ending(int32_t timeoutMs)
{
	if (pid <= 0)
		return "not started";

	// Its output is of no interest now: only whether the process is gone.
	int status = 0;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	pollfd entry{ fromChild, POLLIN, 0 };
	for (char buffer[256];;)
	{
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
		const int ready = left > 0 ? ::poll(&entry, 1, int(left)) : 0;
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready <= 0)
		{
			kill();
			return "still running, killed";
		}
		if (::read(fromChild, buffer, sizeof(buffer)) <= 0)
			break;
	}
	::waitpid(pid, &status, 0);
	pid = -1;
	::close(fromChild);
	::close(toChild);
	if (WIFEXITED(status))
		return "exited with " + std::to_string(WEXITSTATUS(status));
	if (WIFSIGNALED(status))
		return "ended by signal " + std::to_string(WTERMSIG(status));
	return "ended";
}

void Child::kill()
{
	if (pid <= 0)
		return;
	::kill(pid, SIGKILL);
	// SIGKILL cannot be caught or ignored, so this wait ends, and it leaves no zombie behind.
	int status = 0;
	::waitpid(pid, &status, 0);
	pid = -1;
	::close(fromChild);
	::close(toChild);
}

Child startChild(const std::function<int(int toParent, int fromParent)>& body)
{
	// "up" carries the child's output to the parent and "down" the parent's to the child. In each,
	// index 0 is the reading end and index 1 the writing end.
	int up[2];
	int down[2];
	Child child;
	if (::pipe(up) != 0)
		return child;
	if (::pipe(down) != 0)
	{
		::close(up[0]);
		::close(up[1]);
		return child;
	}

	const pid_t pid = ::fork();
	if (pid == 0)
	{
		::close(up[0]);
		::close(down[1]);
		// The result goes to _exit, which skips exit handlers, static destructors and the flushing
		// of buffers copied from the parent.
		const int code = body(up[1], down[0]);
		::_exit(code);
	}

	::close(up[1]);
	::close(down[0]);
	// The parent has closed its own copy of the child's writing end. Otherwise up[0] would never
	// report the end of the output, which finish and ending wait for.
	child.pid = pid;
	child.fromChild = up[0];
	child.toChild = down[1];
	if (pid < 0)
	{
		::close(up[0]);
		::close(down[1]);
		child.pid = -1;
	}
	return child;
}

bool readLine(int fd, std::string& outLine, int32_t timeoutMs)
{
	outLine.clear();
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	for (;;)
	{
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
		if (left <= 0)
			return false;
		pollfd entry{ fd, POLLIN, 0 };
		const int ready = ::poll(&entry, 1, int(left));
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready <= 0)
			return false;
		char character;
		// Reading one byte at a time leaves whatever follows the newline in the pipe for the next
		// call.
		const ssize_t got = ::read(fd, &character, 1);
		if (got <= 0)
			return false;
		if (character == '\n')
			return true;
		outLine += character;
	}
}

bool writeLine(int fd, const std::string& line)
{
	const std::string text = line + "\n";
	return ::write(fd, text.data(), text.size()) == ssize_t(text.size());
}

}
