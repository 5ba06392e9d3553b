#pragma once

#include <cstdint>
#include <limits>

namespace korvane
{

/*! A limit on the processor time the thread spends from its start, kept by the clock, not by an
 * estimate of the work done: reached() is cheap enough to be asked on every step of a loop (a read of
 * the coarse wall clock, without a system call), and the thread's processor clock, which costs a
 * system call, is read only once enough wall time has passed to have used up what was left, since a
 * thread never spends more processor time than passes. The limit is seen within a tick of the coarse
 * clock (4 ms at most) after it is reached. Belongs to one thread.
 */
class TimeLimit
{
public:
	//! Starts the limit: `seconds` of this thread's processor time from now.
	void start(double seconds);

	//! Takes the limit away: reached() answers false until the next start.
	void clear();

	//! True once the thread has spent the time since the start; stays true until the next start.
	bool reached()
	{
		if (m_reached)
			return true;
		if (coarseNow() < m_nextLook)
			return false;
		return look();
	}

	//! Was reached at the last look; reads no clock.
	bool wasReached() const { return m_reached; }

	//! Processor seconds the thread spent since the start (reads the processor clock).
	double elapsed() const;

	//! Nanoseconds of the coarse monotonic wall clock: cheap, advancing in ticks of a few milliseconds.
	static int64_t coarseNow();

	//! Nanoseconds of processor time the calling thread has spent.
	static int64_t threadTime();

private:
	static constexpr int64_t Never = std::numeric_limits<int64_t>::max();

	int64_t m_start = 0;
	int64_t m_deadline = Never;
	//! The coarse wall time before which the limit cannot have been reached.
	int64_t m_nextLook = Never;
	bool m_reached = false;

	bool look();
};

}
