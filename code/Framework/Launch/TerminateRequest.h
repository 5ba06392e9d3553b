#pragma once

#include <atomic>
#include <thread>

namespace korvane
{
class StoreWriter;
}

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
 * second, DisplayWait), with the quit taken after it. The extra time is given once. An end that no
 * request started (the menu's quit, the window closed) is watched too, from the moment the update
 * loop ends: it has GraceSeconds and EndingGraceSeconds, as a request's end has at the most.
 *
 * Before it ends the process the watcher names, on standard error and in the log file, each file
 * whose store it gives up (those the store writer has not written).
 *
 * Made first in main: the signals are blocked in the thread that makes it, and so in every thread
 * started afterwards; one watcher thread waits for them.
 */
class TerminateRequest
{
public:
	static constexpr int GraceSeconds = 5;
	static constexpr int EndingGraceSeconds = 30;

	//! The times and the writer are for tests; the program keeps the times it promises, and its stores' writer.
	explicit TerminateRequest(int graceSeconds = GraceSeconds, int endingGraceSeconds = EndingGraceSeconds, korvane::StoreWriter* writer = nullptr);

	//! Stops the watcher; requests arriving later are left to the default action once main returns.
	~TerminateRequest();

	TerminateRequest(const TerminateRequest&) = delete;

	TerminateRequest& operator=(const TerminateRequest&) = delete;

	/*! Called by the launcher when the update loop has ended (true), from when the end is watched,
	 * and when the launch is over (false), which lets go of an end that no request started. Without
	 * a watcher nothing happens.
	 */
	static void watchEnd(bool ending);

	//! The descriptor of the log file the watcher writes its last lines to; -1 for none.
	static void setLogFile(int descriptor);

private:
	const int m_graceSeconds;
	const int m_endingGraceSeconds;
	const korvane::StoreWriter& m_writer;
	std::atomic<bool> m_stopping{ false };
	std::atomic<bool> m_ending{ false };
	std::atomic<bool> m_endingChanged{ false };
	std::thread m_watcher;

	void watch();
};

}
