#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>
#include "GameRun.h"

namespace game::test
{

//! What the sync shim (SyncHold.cpp) saw: the frames shown and the flushes to disk, on the monotonic clock.
struct SyncEvents
{
	struct Flush
	{
		uint64_t at = 0;
		bool mainThread = false;
		std::string file;
	};

	std::vector<uint64_t> frames;
	std::vector<Flush> flushes;

	//! The longest time between two frames shown at or after `from`.
	std::chrono::nanoseconds longestGapFrom(uint64_t from) const;

	//! Flushes made on the main thread before `until`.
	std::vector<Flush> onTheMainThread(uint64_t until) const;
};

//! Now on the clock the shim writes its times in.
uint64_t monotonicNow();

/*! The program over a slow disk: every flush to disk takes the delay longer, one file's flush is held
 * until the test lets it go, and the test sees the frames shown and the flushes made.
 */
class SlowDiskTest : public GameRunTest
{
protected:
	static constexpr int SlowFlushMilliseconds = 1500;

	void TearDown() override;

	//! Before start: the flush of `heldFile` (a name within its folder) is held until release.
	void holdFlush(const std::string& heldFile);

	//! Before start: as holdFlush, and every other flush SlowFlushMilliseconds slow.
	void slowDisk(const std::string& heldFile);

	void release();

	//! Whether the held file's flush has begun (and waits).
	bool held() const;

	SyncEvents events() const;

	//! Waits for `count` frames more than were shown until now.
	bool waitForFrames(size_t count);

	int m_release = -1;
};

std::string describe(const std::vector<SyncEvents::Flush>& flushes);

}
