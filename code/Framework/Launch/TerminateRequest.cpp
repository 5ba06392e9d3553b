#include "Framework/Launch/TerminateRequest.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <unistd.h>

#include "Core/Io/FileReplacement.h"
#include "Core/Io/StoreWriter.h"
#include "Framework/Launch/DisplayWait.h"
#include "Framework/Launch/Launcher.h"
#include "Framework/Launch/LongStep.h"
#include "Script/ScriptStop.h"

namespace palisar
{
namespace
{

sigset_t requestSignals()
{
	sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGTERM);
	sigaddset(&signals, SIGINT);
	sigaddset(&signals, SIGHUP);
	return signals;
}

// How long before the grace ends the drawing thread is looked at: inside one call into the display
// all that time, it waits on a display that answers late.
constexpr std::chrono::seconds DisplayLook{ 1 };

// How long the process, ending by force, waits for its last lines to be written.
constexpr std::chrono::seconds LastLinesWait{ 2 };

// Guards the watcher, which the launcher wakes while it lives.
std::mutex s_watcherLock;
TerminateRequest* s_watcher = nullptr;

// Guards the log file's descriptor, which the main thread holds only to set it.
std::mutex s_logFileLock;
int s_logFile = -1;

void sayLine(const char* line)
{
	const ssize_t written = ::write(STDERR_FILENO, line, std::strlen(line));
	(void)written;
}

/*! The lines on standard error, then in the log file, each with one write of its own. Not through
 * the log's streams: their sink's lock is held by whichever thread writes a line, and the main thread
 * may be the one that never comes back from it (a disk that does not answer). Only the descriptor's
 * own lock is taken, which the main thread holds for nothing but setting it; the file's offset, which
 * the system moves with each write, keeps a line whole beside the log's own.
 */
void sayEverywhere(const std::vector<std::string>& lines)
{
	for (const std::string& line : lines)
		sayLine((line + "\n").c_str());
	std::lock_guard<std::mutex> lock(s_logFileLock);
	if (s_logFile < 0)
		return;
	for (const std::string& line : lines)
	{
		const std::string text = line + "\r\n";
		const ssize_t written = ::write(s_logFile, text.data(), text.size());
		(void)written;
	}
}

/*! Whether the orderly end is still to come when the grace is over, said on standard error: a store
 * is under way (the save game at a level's end, handed to the store writer), which, cut off, would
 * lose what it keeps, and which the orderly end waits for; or the update loop has ended, and the
 * orderly end (statistics and the save game being stored) takes longer on a slow machine; or the main thread is in a step that reaches the loop by itself (a
 * start, a screen being made, settings being applied) on a slow machine; or the drawing thread has
 * stayed in one call into the display since it was looked at, and the main thread waits on it
 * through the device. The quit is taken once that is done, and the orderly end follows.
 */
bool endsInOrderLater(uint32_t displayCallsLooked)
{
	if (korvane::storesUnderway() > 0)
		sayLine("Terminate request: a store is under way; the program ends once it is done\n");
	else if (isEnding())
		return true;
	else if (isInLongStep())
		sayLine("Terminate request: the program is starting, changing screens or applying settings; it ends once that is done\n");
	else if (const uint32_t calls = displayCalls(); calls == displayCallsLooked && (calls & 1u) != 0)
		sayLine("Terminate request: the display does not answer; the program ends once it does\n");
	else
		return false;
	return true;
}

/*! The orderly end did not come: whatever holds the main thread, the process ends now, naming each
 * file whose newest state the store writer has not written. The writer's lock is never held while a
 * file is written or while its holder waits, so the names are had even while the disk does not answer.
 */
[[noreturn]] void endNow(const korvane::StoreWriter& writer)
{
	std::vector<std::string> lines{ "Terminate request: the program did not end in time; ending it now" };
	for (const std::string& file : writer.waitingFiles())
		lines.push_back("Storing \"" + file + "\" failed; the program did not end in time; its newest state is lost");
	// A write may hang as well (a log on a disk that does not answer, a pipe nobody reads): the lines
	// go out on a thread of their own, which the end waits for only so long.
	struct Said
	{
		std::mutex lock;
		std::condition_variable done;
		bool all = false;
	};
	static Said said;
	try
	{
		std::thread([lines] {
			sayEverywhere(lines);
			std::lock_guard<std::mutex> lock(said.lock);
			said.all = true;
			said.done.notify_all();
		}).detach();
		std::unique_lock<std::mutex> lock(said.lock);
		said.done.wait_for(lock, LastLinesWait, [] { return said.all; });
	}
	catch (const std::system_error&)
	{
		sayEverywhere(lines);
	}
	::_exit(0);
}

}

TerminateRequest::TerminateRequest(int graceSeconds, int endingGraceSeconds, korvane::StoreWriter* writer)
	: m_graceSeconds(graceSeconds)
	, m_endingGraceSeconds(endingGraceSeconds)
	, m_writer(writer ? *writer : korvane::StoreWriter::get())
{
	const sigset_t signals = requestSignals();
	pthread_sigmask(SIG_BLOCK, &signals, nullptr);
	m_watcher = std::thread(&TerminateRequest::watch, this);
	std::lock_guard<std::mutex> lock(s_watcherLock);
	s_watcher = this;
}

TerminateRequest::~TerminateRequest()
{
	{
		std::lock_guard<std::mutex> lock(s_watcherLock);
		if (s_watcher == this)
			s_watcher = nullptr;
	}
	m_stopping.store(true);
	// The watcher takes this signal from its wait, sees the flag and returns.
	pthread_kill(m_watcher.native_handle(), SIGTERM);
	m_watcher.join();
}

void TerminateRequest::watchEnd(bool ending)
{
	std::lock_guard<std::mutex> lock(s_watcherLock);
	if (!s_watcher)
		return;
	s_watcher->m_ending.store(ending);
	s_watcher->m_endingChanged.store(true);
	// The watcher takes this signal from its wait and, seeing the flag, does not take it for a request.
	pthread_kill(s_watcher->m_watcher.native_handle(), SIGTERM);
}

void TerminateRequest::setLogFile(int descriptor)
{
	std::lock_guard<std::mutex> lock(s_logFileLock);
	s_logFile = descriptor;
}

void TerminateRequest::watch()
{
	using Clock = std::chrono::steady_clock;
	const sigset_t signals = requestSignals();
	bool requested = false;
	// A deadline runs: a request came, or the update loop ended.
	bool watching = false;
	bool extended = false;
	bool looked = false;
	uint32_t displayCallsLooked = 0;
	Clock::time_point deadline;
	for (;;)
	{
		if (!watching)
		{
			int signal = 0;
			if (sigwait(&signals, &signal) != 0 || m_stopping.load())
				return;
		}
		else
		{
			const Clock::time_point now = Clock::now();
			if (!extended && !looked && now >= deadline - DisplayLook)
			{
				displayCallsLooked = displayCalls();
				looked = true;
			}
			if (now >= deadline)
			{
				if (!extended && endsInOrderLater(displayCallsLooked))
				{
					extended = true;
					deadline = now + std::chrono::seconds(m_endingGraceSeconds);
					continue;
				}
				endNow(m_writer);
			}
			const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>((looked || extended ? deadline : deadline - DisplayLook) - now);
			const timespec timeout{ time_t(left.count() / 1'000'000'000), long(left.count() % 1'000'000'000) };
			const int signal = sigtimedwait(&signals, nullptr, &timeout);
			if (m_stopping.load())
				return;
			// A timeout or an interruption: the deadline is looked at again.
			if (signal < 0)
				continue;
		}
		if (m_endingChanged.exchange(false))
		{
			const bool ending = m_ending.load();
			if (ending && !watching)
			{
				// The whole time a request's end may have, from now: the orderly end waits for the
				// stores no longer than that.
				watching = true;
				extended = true;
				deadline = Clock::now() + std::chrono::seconds(m_graceSeconds + m_endingGraceSeconds);
			}
			else if (!ending && watching && !requested)
				watching = extended = looked = false;
			continue;
		}
		// Scripts look at this between their instructions; the quit is the one a closed window posts,
		// marked as asked for so that a launcher retrying after a failed start does not take it for
		// the failed window's, and the update loop ends at its next message pump. Repeated requests
		// (timeout signals the process and then its group) post it again.
		korvane::script::requestScriptStop();
		requestQuit();
		// A request during an end already watched adds no time.
		requested = true;
		if (!watching)
		{
			watching = true;
			deadline = Clock::now() + std::chrono::seconds(m_graceSeconds);
		}
	}
}

}
