#include "Framework/Launch/TerminateRequest.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

#include "Core/Io/FileReplacement.h"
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

void say(const char* message, size_t length)
{
	const ssize_t written = ::write(STDERR_FILENO, message, length);
	(void)written;
}

//! The orderly end did not come: whatever holds the main thread, the process ends now.
[[noreturn]] void endNow()
{
	static const char message[] = "Terminate request: the program did not end in time; ending it now\n";
	say(message, sizeof(message) - 1);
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
			const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
			if (left.count() <= 0)
			{
				const bool ending = isEnding();
				const bool storing = korvane::storesUnderway() > 0;
				const bool stepping = isInLongStep();
				if (!extended && (ending || storing || stepping))
				{
					// The update loop has ended, and the orderly end (statistics and the save game
					// being stored) gets longer on a slow machine; or a store has begun in the loop
					// (the save game at a level's end), which, cut off, would lose what it keeps; or
					// the main thread is in a step that reaches the loop by itself (a start, a screen
					// being made, settings being applied) on a slow machine or through a display that
					// answers late. The quit is taken once it is done, and the orderly end follows,
					// but not for ever.
					if (storing && !ending)
					{
						static const char message[] = "Terminate request: a store is under way; the program ends once it is done\n";
						say(message, sizeof(message) - 1);
					}
					else if (!ending)
					{
						static const char message[] =
							"Terminate request: the program is starting, changing screens or applying settings; it ends once that is done\n";
						say(message, sizeof(message) - 1);
					}
					extended = true;
					deadline = Clock::now() + std::chrono::seconds(m_endingGraceSeconds);
					continue;
				}
				endNow();
			}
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
