#pragma once

#include <string>

namespace palisar
{

/*! The run's log file, "Application.log" in the working folder, made new at each start: a link or a
 * file linked elsewhere in its place is removed, never written through. The run holds a lock on the
 * file itself while it has it open, so that a start in the same folder sees a log another run still
 * writes (a run that plays, or ends and says what it could not store). Such a log is not replaced:
 * it is kept under the first free name of "Application.earlier.log" and "Application.earlier-2.log"
 * to "Application.earlier-16.log" (free: nothing there, or a log no run writes any more), and its run
 * goes on writing into it. Starts in one folder take turns at this, through a lock of the folder's
 * among the machine's locks.
 */
struct RunLog
{
	//! The descriptor open for writing, or -1 when the log cannot be made.
	int handle = -1;
	//! The name an earlier run's log was kept under; empty when there was none to keep.
	std::string keptAs;
	//! An earlier run's log was replaced all the same: every name to keep it under was taken.
	bool earlierReplaced = false;
};

constexpr const char* RunLogName = "Application.log";

RunLog createRunLog();

/*! The log's name in the working folder now, which a later start may have changed; RunLogName when
 * it cannot be learned.
 */
std::wstring runLogName(int handle);

}
