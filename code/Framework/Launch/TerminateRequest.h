#pragma once

#include <atomic>
#include <thread>

namespace palisar
{

/*! Turns a request to terminate (SIGTERM, SIGINT, SIGHUP) into the window system's quit, so the
 * program ends as it does when its window closes: the states are left, the servers shut down, the
 * user settings saved and the exit code is 0.
 *
 * The quit is seen only at the main loop's next message pump: a script holding the main thread is
 * asked to stop as well. When the program still has not ended GraceSeconds after the first request,
 * the watcher ends the process itself, with exit code 0; once the update loop has ended, the orderly
 * end (statistics and the save game stored) gets EndingGraceSeconds more, and so does a store that
 * is under way then (a file being replaced, or a store handed to the store writer and not yet
 * written, korvane::storesUnderway), a step of the main thread
 * that reaches the loop by itself (a LongStep: the start, a screen being made, settings being
 * applied), or a display that answers late (the drawing thread in one call into it for the last
 * second, DisplayWait), with the quit taken after it. The extra time is given once.
 *
 * Made first in main: the signals are blocked in the thread that makes it, and so in every thread
 * started afterwards; one watcher thread waits for them.
 */
class TerminateRequest
{
public:
	static constexpr int GraceSeconds = 5;
	static constexpr int EndingGraceSeconds = 30;

	//! The times are for tests; the program keeps the ones it promises.
	explicit TerminateRequest(int graceSeconds = GraceSeconds, int endingGraceSeconds = EndingGraceSeconds);

	//! Stops the watcher; requests arriving later are left to the default action once main returns.
	~TerminateRequest();

	TerminateRequest(const TerminateRequest&) = delete;

	TerminateRequest& operator=(const TerminateRequest&) = delete;

private:
	const int m_graceSeconds;
	const int m_endingGraceSeconds;
	std::atomic<bool> m_stopping{ false };
	std::thread m_watcher;

	void watch();
};

}
