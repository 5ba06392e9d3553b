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

	//! The frames shown at or after `from`: how many, and the longest time between two of them.
	size_t framesFrom(uint64_t from) const;

	std::chrono::nanoseconds longestGapFrom(uint64_t from) const;

	//! The time from the first frame at or after `from` to the last one.
	std::chrono::nanoseconds spanFrom(uint64_t from) const;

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

	//! The longest a frame may follow the one before while the disk is slow.
	static constexpr std::chrono::milliseconds FrameGapCeiling{ 1000 };

	void TearDown() override;

	//! Before start: the flush of `heldFile` (a name within its folder) is held until release.
	void holdFlush(const std::string& heldFile);

	//! Before start: as holdFlush, and every other flush SlowFlushMilliseconds slow.
	void slowDisk(const std::string& heldFile);

	void release();

	//! Whether the held file's flush has begun (and waits).
	bool held() const;

	SyncEvents events() const;

	/*! Waits until the frames shown from `from` on span `span`; the longest gap between them, or
	 * the ceiling's worth when they did not come.
	 */
	std::chrono::nanoseconds longestGapOver(uint64_t from, std::chrono::milliseconds span);

	//! Waits for `count` frames more than were shown until now.
	bool waitForFrames(size_t count);

	std::string errors() const;

	int m_release = -1;
};

std::string describe(const std::vector<SyncEvents::Flush>& flushes);

}
