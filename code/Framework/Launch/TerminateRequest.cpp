#include "Framework/Launch/TerminateRequest.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

#include "Core/Io/FileReplacement.h"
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

void sayLine(const char* line)
{
	const ssize_t written = ::write(STDERR_FILENO, line, std::strlen(line));
	(void)written;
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

//! The orderly end did not come: whatever holds the main thread, the process ends now.
[[noreturn]] void endNow()
{
	sayLine("Terminate request: the program did not end in time; ending it now\n");
	::_exit(0);
}

}

TerminateRequest::TerminateRequest(int graceSeconds, int endingGraceSeconds)
	: m_graceSeconds(graceSeconds)
	, m_endingGraceSeconds(endingGraceSeconds)
{
	const sigset_t signals = requestSignals();
	pthread_sigmask(SIG_BLOCK, &signals, nullptr);
	m_watcher = std::thread(&TerminateRequest::watch, this);
}

TerminateRequest::~TerminateRequest()
{
	m_stopping.store(true);
	// The watcher takes this signal from its wait, sees the flag and returns.
	pthread_kill(m_watcher.native_handle(), SIGTERM);
	m_watcher.join();
}

void TerminateRequest::watch()
{
	using Clock = std::chrono::steady_clock;
	const sigset_t signals = requestSignals();
	bool requested = false;
	bool extended = false;
	bool looked = false;
	uint32_t displayCallsLooked = 0;
	Clock::time_point deadline;
	for (;;)
	{
		if (!requested)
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
				endNow();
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
		// Scripts look at this between their instructions; the quit is the one a closed window posts,
		// marked as asked for so that a launcher retrying after a failed start does not take it for
		// the failed window's, and the update loop ends at its next message pump. Repeated requests
		// (timeout signals the process and then its group) post it again.
		korvane::script::requestScriptStop();
		requestQuit();
		if (!requested)
		{
			requested = true;
			deadline = Clock::now() + std::chrono::seconds(m_graceSeconds);
		}
	}
}

}
