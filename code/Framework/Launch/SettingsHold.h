#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>
#include "Core/System/StoreHold.h"
#include "Framework/Launch/TerminateRequest.h"

namespace palisar
{

/*! A run's hold on the lock of its per-user settings (SettingsLock), by the discipline of
 * korvane::StoreHold: the lock is held for the reads at the start, while a store of the settings is
 * being written, and from the moment the run decides to end until the end has stored them and let go.
 * A run started meanwhile waits, then reads what this one stored and cleans no new file it still writes.
 *
 * Any thread may call it, and none waits on another run here unless it says so: from the frame (a
 * store handed over, the end announced) the lock is only tried, and taken later on another thread; a
 * store handed over while another run holds the lock waits for it on the writer's thread, before its
 * file is written.
 */
class SettingsHold
{
public:
	/*! How long a start, a store or an end waits for another run that holds the lock: as long as that
	 * run's end may take (TerminateRequest), with a menu's fade before it, and a little more.
	 */
	static constexpr std::chrono::seconds OtherRunWait{ TerminateRequest::GraceSeconds + TerminateRequest::EndingGraceSeconds + 10 };

	//! For the file at the path (absolute); nothing held yet.
	explicit SettingsHold(const std::string& settingsPath);

	SettingsHold(const SettingsHold&) = delete;

	SettingsHold& operator=(const SettingsHold&) = delete;

	//! As StoreHold::holdForReading.
	korvane::StoreHold::Taken holdForReading(std::chrono::steady_clock::time_point deadline) { return m_hold.holdForReading(deadline); }

	void readingDone() { m_hold.readingDone(); }

	//! Hands the bytes to the program's store writer for the file, through "<file>.new"; the lock is held while they are written.
	void store(std::vector<uint8_t> bytes);

	/*! The run is to end (the menu's Quit, a quit by signal): the lock is kept from now until release,
	 * taken now when free, else as soon as the other run lets go (within OtherRunWait), without waiting here.
	 */
	void holdForEnd() { m_hold.holdForEnd(); }

	//! As holdForEnd, waiting for another run that holds the lock until the deadline; false when that run still holds it.
	bool holdForEnd(std::chrono::steady_clock::time_point deadline) { return m_hold.holdForEnd(deadline); }

	//! Whether the lock is held by this run now.
	bool held() const { return m_hold.held(); }

	//! The run is over: the lock goes, and a store the writer still has is written without it.
	void release() { m_hold.release(); }

private:
	const std::string m_file;
	korvane::StoreHold m_hold;
};

}
