#pragma once

#include <chrono>
#include <memory>
#include <string>
#include "Core/Io/StoreWriter.h"

namespace korvane
{

/*! A run's hold on the lock of files it keeps (a FileLock), so that two runs of the program never undo
 * each other's stores. The lock is held for the reads at the start, while a store of the files is
 * being written, and from the moment the run decides to end until it lets go: a run started meanwhile
 * waits, then reads what this one stored and removes no new file it still writes.
 *
 * A store takes the lock only when the writer comes to it and lets go once it is written or has
 * failed, so that a run never keeps this lock while its writer waits for another, and a store that
 * keeps failing keeps nobody waiting. Every wait for another run is bounded: by `otherRunWait`, and
 * once the run ends (setEndDeadline) by the end's deadline, after which what waits is written all the
 * same, with a line; a start's wait ends at once when the run is asked to end (setQuitAsked). Where no
 * lock can be had at all the log says so once, and the run goes on without.
 *
 * Any thread may call it. Only holdForReading and holdForEnd with a deadline wait on the caller's
 * thread. A store handed over while another run holds the lock waits for it on the writer's thread,
 * before its file is written; an end decided while another run holds it (holdForEnd without a
 * deadline) takes it on a thread of its own as soon as that run lets go, so that the end's stores
 * never land on what that run stored after.
 */
class StoreHold
{
public:
	using Clock = std::chrono::steady_clock;

	//! How taking the lock ended.
	enum class Taken
	{
		//! The run holds it.
		Held,
		//! No lock can be had at all (said on the log): the run goes on without one.
		Unguarded,
		//! Another run still held it at the deadline.
		HeldElsewhere,
		//! The run was asked to end during a start's wait.
		RunEnds
	};

	/*! The lock at `lockPath` (absolute); `what` names the files on the log's lines ("Settings
	 * \"…\""); another run that holds the lock is waited for at most `otherRunWait` by a store or an
	 * end, as long as that run's end may take.
	 */
	StoreHold(const std::string& lockPath, std::wstring what, std::chrono::seconds otherRunWait);

	//! Lets go, as release does.
	~StoreHold();

	StoreHold(const StoreHold&) = delete;

	StoreHold& operator=(const StoreHold&) = delete;

	/*! The reads at the start: takes the lock, waiting for another run that holds it until the
	 * deadline, or until the run is asked to end, and keeps it until readingDone.
	 */
	Taken holdForReading(Clock::time_point deadline);

	void readingDone();

	/*! A store of the files is handed over now. The answer is the write to hand the store writer with
	 * the store: `write` (StoreWriter::writeDurably when empty), with the lock held around it.
	 */
	StoreWriter::Write guard(StoreWriter::Write write = nullptr);

	/*! The run is to end: the lock is kept from now until release. Taken now when free; held by
	 * another run, it is taken as soon as that run lets go, within `otherRunWait` and the end's
	 * deadline, without the caller waiting.
	 */
	void holdForEnd();

	/*! As holdForEnd, waiting for another run that holds the lock until the deadline (or the end's);
	 * false when that run still holds it then.
	 */
	bool holdForEnd(Clock::time_point deadline);

	//! Whether the lock is held by this run now.
	bool held() const;

	//! The run is over: the lock goes, and a store the writer still has is written without it.
	void release();

	/*! The run ends, and its stores are to be written by the deadline: from now no wait for another
	 * run's lock goes past it. Clock::time_point::max() when a new run of the process begins.
	 */
	static void setEndDeadline(Clock::time_point deadline);

	//! Whether the run has been asked to end (true), so that a start's wait for another run ends at once; false for a new run.
	static void setQuitAsked(bool asked);

	static bool quitAsked();

	//! Whether a start's wait ended for the quit (RunEnds) since the run began.
	static bool startGivenUp();

	struct Shared;

private:
	std::shared_ptr<Shared> m_shared;
};

}
