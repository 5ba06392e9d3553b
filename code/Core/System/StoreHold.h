#pragma once

#include <chrono>
#include <memory>
#include <string>
#include "Core/Io/StoreWriter.h"

namespace korvane
{

/*! A run's hold on the lock of files it keeps (a FileLock beside them), so that two runs of the
 * program never undo each other's stores. The lock is held for the reads at the start, from the
 * hand-over of each store until it (or a newer one of the same file) is on the disk, and from the
 * moment the run decides to end until it lets go: a run started meanwhile waits, then reads what this
 * one stored and removes no new file it still writes.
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
	 * deadline, and keeps it until readingDone. False when another run still holds it then; true
	 * also when no lock file can be made (the run goes on without one).
	 */
	bool holdForReading(Clock::time_point deadline);

	void readingDone();

	/*! A store of the file at `path` is handed over now: the lock is held from now until its bytes, or
	 * newer ones of the file, are written. The answer is the write to hand the store writer with the
	 * store: `write` (StoreWriter::writeDurably when empty) once the lock is had.
	 */
	StoreWriter::Write guard(const std::string& path, StoreWriter::Write write = nullptr);

	/*! The run is to end: the lock is kept from now until release. Taken now when free; held by
	 * another run, it is taken as soon as that run lets go, within `otherRunWait`, without the caller
	 * waiting.
	 */
	void holdForEnd();

	//! As holdForEnd, waiting for another run that holds the lock until the deadline; false when that run still holds it.
	bool holdForEnd(Clock::time_point deadline);

	//! Whether the lock is held by this run now.
	bool held() const;

	//! The run is over: the lock goes, and a store the writer still has is written without it.
	void release();

	struct Shared;

private:
	std::shared_ptr<Shared> m_shared;
};

}
