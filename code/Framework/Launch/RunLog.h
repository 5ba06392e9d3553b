#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace palisar
{

/*! The run's log file, "Application.log" in the working folder, made new at each start: a link or a
 * file linked elsewhere in its place is removed, never written through. The run holds a lock on the
 * file itself while it has it open, so that a start in the same folder sees a log another run still
 * writes (a run that plays, or ends and says what it could not store). Such a log is never deleted:
 * it is kept under the first free name of "Application.earlier.log", "Application.earlier-2.log",
 * "Application.earlier-3.log" and on, up to KeptLogNames of them (free: nothing there, or a log no run
 * writes any more), and its run goes on writing into it. Should none be free, the start makes no log
 * of its own rather than delete that one. Starts in one folder take turns at this, through a lock of
 * the user's own keyed by the folder, which every run of the user meets at whatever its environment.
 */
struct RunLog
{
	//! The descriptor open for writing, or -1 when the log cannot be made.
	int handle = -1;
	//! The name an earlier run's log was kept under; empty when there was none to keep.
	std::string keptAs;
	//! An earlier run still writes the log and every name to keep it under was taken: no log was made.
	bool earlierKeptItsName = false;
	//! The run was asked to end while it waited for another start's turn: no log was made.
	bool quitWhileWaiting = false;
};

//! How many names a log another run still writes may be kept under.
constexpr int KeptLogNames = 9999;

constexpr const char* RunLogName = "Application.log";

//! How long a start waits for its turn at most, should another run hold it.
constexpr std::chrono::milliseconds FolderTurnWait{ 10000 };

/*! Makes the run's log; `keptNames` bounds the names an earlier run's log may be kept under. A start
 * waits for its turn at most `turnWait`, then makes its log all the same; once `quit` says the run is
 * to end, it stops waiting and makes none.
 */
RunLog createRunLog(int keptNames = KeptLogNames, std::chrono::milliseconds turnWait = FolderTurnWait, const std::function<bool()>& quit = nullptr);

/*! The log's name in the working folder now, which a later start may have changed, so that what the
 * run says on standard error points to its own log; RunLogName when it cannot be learned, and the name
 * with " (deleted)" after it when someone removed the file.
 */
std::wstring runLogName(int handle);

}
