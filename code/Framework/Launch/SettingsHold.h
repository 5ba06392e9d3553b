#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Framework/Launch/TerminateRequest.h"

namespace palisar
{

/*! A run's hold on the lock of its per-user settings (SettingsLock). The lock is held for the reads
 * at the start, from the hand-over of each store of the settings until it (or a newer one) is on the
 * disk, and from the moment the run decides to end until the end has stored them and let go: a run
 * started meanwhile waits, then reads what this one stored and cleans no new file it still writes.
 *
 * Any thread may call it, and none waits on another run here unless it says so: from the frame (a
 * store handed over, the end announced) the lock is only tried; a store handed over while another
 * run holds the lock waits for it on the writer's thread, before its file is written.
 */
class SettingsHold
{
public:
	/*! How long a start or a store waits for another run that holds the lock: as long as that run's
	 * end may take (TerminateRequest), with a menu's fade before it, and a little more.
	 */
	static constexpr std::chrono::seconds OtherRunWait{ TerminateRequest::GraceSeconds + TerminateRequest::EndingGraceSeconds + 10 };

	//! For the file at the path (absolute); nothing held yet.
	explicit SettingsHold(const std::string& settingsPath);

	//! Lets go, as release does.
	~SettingsHold();

	SettingsHold(const SettingsHold&) = delete;

	SettingsHold& operator=(const SettingsHold&) = delete;

	/*! The reads at the start: takes the lock, waiting for another run that holds it until the
	 * deadline, and keeps it until readingDone. False when another run still holds it then; true
	 * also when no lock file can be made (the run goes on without one).
	 */
	bool holdForReading(std::chrono::steady_clock::time_point deadline);

	void readingDone();

	/*! Hands the bytes to the program's store writer for the file, through "<file>.new"; the lock is
	 * held from now until they, or newer ones, are written.
	 */
	void store(std::vector<uint8_t> bytes);

	//! The run is to end: the lock is tried now and kept until release.
	void holdForEnd();

	//! As holdForEnd, waiting for another run that holds the lock until the deadline; false when that run still holds it.
	bool holdForEnd(std::chrono::steady_clock::time_point deadline);

	//! Whether the lock is held by this run now.
	bool held() const;

	//! The run is over: the lock goes, and a store the writer still has is written without it.
	void release();

	struct Shared;

private:
	std::shared_ptr<Shared> m_shared;
};

}
